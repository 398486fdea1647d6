#!/usr/bin/env bash
# A station of 50 songs on the air, as a listener and the sound card hear it: the longest
# silence at a change of song, on the local output (recorded from a sound server's monitor
# in real time) and on the air (a listener of a private Icecast server); then the CPU of 30
# steady seconds of broadcasting a 192 kbit/s MP3 as 128 kbit/s MP3, against ffmpeg doing
# the same (decode, encode, send: the floor) in the same run.
# Prints RESULT and PEER lines for bench/run. Installed by CMake as build/bench/bench_song_changes.
set -u
if [ -z "${QUAVIX_BENCH_OWN_BUS:-}" ]; then
    QUAVIX_BENCH_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@" 2> >(grep -v '^dbus-daemon' >&2)
fi
here="$(cd "$(dirname "$0")/.." && pwd)"
gui="$here/src/app/quavix-gui"
py=/usr/bin/python3
dir=$(mktemp -d /tmp/quavix-bench-changes.XXXXXX)
pids=""
trap 'kill $pids 2>/dev/null; wait $pids 2>/dev/null; [ -n "${QUAVIX_BENCH_KEEP:-}" ] || rm -rf "$dir"' EXIT
export XDG_CONFIG_HOME=$dir/config XDG_DATA_HOME=$dir/data XDG_STATE_HOME=$dir/state
export XDG_RUNTIME_DIR=$dir/runtime XDG_CACHE_HOME=$dir/cache
export QUAVIX_INSTANCE_NAME=quavix-bench-changes-$$
mkdir -p "$XDG_CONFIG_HOME/quavix" "$XDG_RUNTIME_DIR" "$dir/songs" "$dir/icecast/log"
chmod 700 "$XDG_RUNTIME_DIR"
say() { echo "bench_song_changes: $*" >&2; }
free_port() { "$py" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }

# --- A sound server whose monitor records what players sent, in real time ---------------------
pipewire >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
wireplumber >/dev/null 2>&1 &
pids="$pids $!"
pipewire-pulse >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 100); do pactl list short sinks 2>/dev/null | grep -q auto_null && break; sleep 0.05; done
pactl list short sinks 2>/dev/null | grep -q auto_null || { say "no sound server"; exit 1; }

# --- A private Icecast server ------------------------------------------------------------------
port=$(free_port)
chmod 711 "$dir"
chmod 755 "$dir/icecast"
chmod 777 "$dir/icecast/log"
cat >"$dir/icecast/icecast.xml" <<XML
<icecast><location>loopback</location><admin>nobody@localhost</admin>
  <limits><clients>20</clients><sources>4</sources><source-timeout>10</source-timeout>
    <burst-on-connect>0</burst-on-connect></limits>
  <authentication><source-password>bench</source-password>
    <admin-user>admin</admin-user><admin-password>bench-admin</admin-password></authentication>
  <hostname>127.0.0.1</hostname>
  <listen-socket><port>$port</port><bind-address>127.0.0.1</bind-address></listen-socket>
  <paths><basedir>/usr/share/icecast2</basedir><logdir>$dir/icecast/log</logdir>
    <webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/admin</adminroot></paths>
  <logging><loglevel>1</loglevel></logging>
  <security><chroot>0</chroot>$([ "$(id -u)" = 0 ] && echo '<changeowner><user>nobody</user><group>nogroup</group></changeowner>')</security>
</icecast>
XML
icecast2 -c "$dir/icecast/icecast.xml" >/dev/null 2>&1 &
pids="$pids $!"
for _ in $(seq 100); do curl -sf "http://127.0.0.1:$port/status-json.xsl" >/dev/null && break; sleep 0.05; done

# --- 50 songs of 1 s, each a tone of its own that starts and ends with sound ---------------------
# The songs' sound is WAV data (the station lists files by their name; the player goes by
# what is in them): an MP3 encoder's delay and padding would add 45 ms of silence of its own
# to every change, which GStreamer does not take off.
for i in $(seq -w 1 50); do
    freq=$((300 + 10#$i * 20))
    gst-launch-1.0 -q audiotestsrc wave=sine volume=0.5 freq=$freq samplesperbuffer=441 \
        num-buffers=100 ! audio/x-raw,rate=44100,channels=2 ! wavenc ! \
        filesink location="$dir/songs/Bench $i - Changes - 2026 - Tone $i - 0_01.mp3" || exit 1
done
profile() { # mount local-output
    cat <<INI
[File Locations]
FileList=$dir/list.m3u
MP3Location001=$dir/songs/
LogLocation=$dir/logs/
[StartUp]
Action=Preview
[Play Status]
Continue=Yes
[Broadcast]
URL=http://127.0.0.1:$port/$1
Password=bench
LocalOutput=$2
INI
}
profile changes.mp3 Yes >"$dir/station.ini"
chmod 600 "$dir/station.ini"

"$gui" --station "$dir/station.ini" >"$dir/station.log" 2>&1 &
station=$!
pids="$pids $station"
for _ in $(seq 200); do grep -q 'broadcast: connected' "$dir/station.log" && break; sleep 0.05; done
curl -sN "http://127.0.0.1:$port/changes.mp3" -o "$dir/heard.mp3" &
listener=$!
pids="$pids $listener"
parec -d auto_null.monitor --format=s16le --rate=44100 --channels=1 --raw >"$dir/local.raw" &
recorder=$!
pids="$pids $recorder"
# The station ends by itself after the last song (list order).
for _ in $(seq 1800); do kill -0 $station 2>/dev/null || break; sleep 0.05; done
sleep 1.5
kill -INT $recorder $listener 2>/dev/null
wait $recorder $listener 2>/dev/null
gst-launch-1.0 -q filesrc location="$dir/heard.mp3" ! decodebin ! audioconvert ! audioresample ! \
    audio/x-raw,format=S16LE,channels=1,rate=44100 ! filesink location="$dir/heard.raw" 2>/dev/null

# The longest run of 5 ms windows without sound between the first and the last sound, and
# how many songs were heard (tones of 1 s each).
longest() {
    "$py" - "$1" <<'PY'
import array, sys
s = array.array("h", open(sys.argv[1], "rb").read())
w = 220
loud = [max(abs(v) for v in s[i:i + w]) > 1000 for i in range(0, len(s) - w + 1, w)]
if True not in loud:
    print("0 0")
    sys.exit()
first, last = loud.index(True), len(loud) - 1 - loud[::-1].index(True)
longest = run = 0
gaps = []
for i, v in enumerate(loud[first:last + 1]):
    if v and run:
        gaps.append(f"{run * 5}@{(first + i - run) * 0.005:.2f}s")
    run = 0 if v else run + 1
    longest = max(longest, run)
if gaps:
    print(sys.argv[1].rsplit("/", 1)[-1], "silences:", " ".join(gaps), file=sys.stderr)
print(longest * 5, round(sum(loud) * 0.005))
PY
}
read -r localGap localSound < <(longest "$dir/local.raw")
read -r airGap airSound < <(longest "$dir/heard.raw")
say "local output: $localSound s of sound, longest silence $localGap ms; on the air: $airSound s, longest silence $airGap ms"
if [ "$localSound" -lt 45 ] || [ "$airSound" -lt 45 ]; then
    say "fewer than 45 of the 50 songs were heard; station log: $(tail -5 "$dir/station.log")"
    exit 1
fi
echo "RESULT song_change_silence_local $localGap ms"
echo "RESULT song_change_silence_air $airGap ms"

# --- CPU: 30 steady seconds of a 192 kbit/s MP3 on the air as 128 kbit/s, and ffmpeg -------------
rm -f "$dir"/songs/*.mp3
ffmpeg -hide_banner -loglevel error -f lavfi -i "anoisesrc=color=pink:duration=60:amplitude=0.3" \
    -ac 2 -ar 44100 -c:a libmp3lame -b:a 192k "$dir/songs/Bench - Noise - 2026 - Pink - 1_00.mp3" ||
    exit 1
profile cpu.mp3 No >"$dir/station.ini"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
cpu30() { # pid: CPU seconds over 30 s after 5 s of settling
    local a b
    sleep 5
    a=$(ticks "$1")
    sleep 30
    b=$(ticks "$1")
    echo "scale=2; ($b - $a) / $hz" | bc
}
QUAVIX_AUDIO_SINK="fakesink sync=true" "$gui" --station "$dir/station.ini" >"$dir/cpu.log" 2>&1 &
station=$!
pids="$pids $station"
ours=$(cpu30 $station)
kill $station
ffmpeg -hide_banner -loglevel error -re -i "$dir/songs/Bench - Noise - 2026 - Pink - 1_00.mp3" \
    -c:a libmp3lame -b:a 128k -content_type audio/mpeg -f mp3 \
    "icecast://source:bench@127.0.0.1:$port/ffmpeg.mp3" &
peer=$!
pids="$pids $peer"
theirs=$(cpu30 $peer)
kill $peer
say "broadcasting 30 s: quavix $ours s of CPU, ffmpeg $theirs s"
echo "RESULT broadcast_cpu_per_30s $ours s"
echo "PEER ffmpeg broadcast_cpu_per_30s $theirs s"
echo "RESULT broadcast_cpu_over_ffmpeg $(echo "scale=2; $ours / $theirs" | bc) x"
