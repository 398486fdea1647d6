#!/usr/bin/env bash
# What a user opens plays, is named as it names itself, or says why. Each case starts the
# program on one thing, records what it played into a WAV file and finds the tone in it:
# - a file of each of the twelve types (MP3, WAV, ASF, RA, RM, AU, SND, MID, RMI, and the
#   ASX, RAM and RMM links), each with a tone of its own; MIDI as loud as the rest;
# - PLS, M3U, XSPF, ASX, RAM and RMM lists, as local files and over http, whose first entry
#   is dead and whose second plays;
# - an Icecast station whose title, changed on the server, reaches the status display (read
#   as a screen reader reads it) and `playerctl metadata title` within 2 s;
# - a text file named song.mp3 and a missing file each get a box with their reason; an entry
#   of a two-entry play list that fails is named in the status display while the other plays.
# Usage: open_what_users_click.sh <folder of quavix-gui>
set -u
here=$(cd "$(dirname "$0")" && pwd)
# A session bus of its own: the media controls and the accessibility bus live there.
if [ -z "${QUAVIX_E2E_OWN_BUS:-}" ]; then
    QUAVIX_E2E_OWN_BUS=1 exec dbus-run-session -- bash "$0" "$@"
fi
source "$here/support/session.sh"
source "$here/support/icecast.sh"
gui=${1:?usage: open_what_users_click.sh <folder of quavix-gui>}/quavix-gui
[ -x "$gui" ] || fail "$gui is not built"
py=/usr/bin/python3 # the system's, which has the accessibility bindings
for tool in ffmpeg gst-launch-1.0 icecast2 curl playerctl xdotool; do
    command -v $tool >/dev/null || fail "$tool is not installed (scripts/install-deps)"
done
"$py" -c 'import pyatspi' 2>/dev/null || fail "pyatspi is missing; run scripts/install-deps"

start_session
export QUAVIX_INSTANCE_NAME="quavix-e2e-open-$$"
media=$E2E_DIR/media
mkdir -p "$media" "$XDG_CONFIG_HOME/quavix"
playlist=$E2E_DIR/Quavix.m3u
: >"$playlist"
printf '[File Locations]\nFileList=%s\n[Options]\nStatusAreaVisible=True\n' "$playlist" \
    >"$XDG_CONFIG_HOME/quavix/options.ini"

# --- the material ------------------------------------------------------------------------
tone() { # file frequency [ffmpeg output options]: a sine of $seconds (1.5) seconds
    local file=$1 freq=$2
    shift 2
    ffmpeg -hide_banner -loglevel error -y -f lavfi \
        -i "sine=frequency=$freq:duration=${seconds:-1.5}:sample_rate=44100" "$@" "$media/$file" ||
        fail "cannot make $file"
}
tone tone.mp3 500 -c:a libmp3lame
tone tone.wav 600
tone tone.asf 700 -c:a wmav2 -f asf
# ffmpeg's RealAudio encoder writes a codec tag GStreamer does not know; AC-3 in RealMedia plays.
tone tone.ra 800 -c:a ac3 -f rm
tone tone.rm 900 -c:a ac3 -f rm
tone tone.au 1000 -f au
tone tone.snd 1100 -f au
seconds=6 tone long.wav 400 # long enough for a screen reader to find the status display
# A full-velocity A4 (440 Hz) on the GM piano for 1.5 s, as a plain and as a RIFF MIDI file.
"$py" - "$media" <<'PY' || fail "cannot make the MIDI files"
import struct, sys
events = (b"\x00\xc0\x00" b"\x00\x90\x45\x7f" b"\x8b\x20\x80\x45\x00" b"\x00\xff\x2f\x00")
smf = b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events
open(sys.argv[1] + "/tone.mid", "wb").write(smf)
body = b"RMID" + b"data" + struct.pack("<I", len(smf)) + smf
open(sys.argv[1] + "/tone.rmi", "wb").write(b"RIFF" + struct.pack("<I", len(body)) + body)
PY

# Of a WAV file: the seconds of a tone of $2 Hz in it (counted by zero crossings in 0.1 s
# windows, within 3 %), the most common frequency of its sound and its peak in dBFS.
tone_of() { # file frequency
    "$py" - "$1" "$2" <<'PY'
import array, math, struct, sys
data, wanted = open(sys.argv[1], "rb").read(), float(sys.argv[2])
at, fmt, body = 12, None, b""
while at + 8 <= len(data):
    kind, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
    if kind == b"fmt ":
        fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
    elif kind == b"data":
        body = data[at + 8:at + 8 + size]
    at += 8 + size + (size & 1)
_, channels, rate, _, _, bits = fmt
samples = array.array("f" if bits == 32 else "h", body[:len(body) - len(body) % (bits // 8)])
scale = 1.0 if bits == 32 else 32768.0
mono = [samples[i] / scale for i in range(0, len(samples), channels)]
window = rate // 10
freqs = []
for i in range(0, len(mono) - window + 1, window):
    w = mono[i:i + window]
    if max(abs(v) for v in w) >= 0.01:
        freqs.append(sum(1 for a, b in zip(w, w[1:]) if (a < 0) != (b < 0)) * 5)
matching = sum(1 for f in freqs if abs(f - wanted) <= wanted * 0.03)
common = max(set(freqs), key=freqs.count) if freqs else 0
peak = max((abs(v) for v in mono), default=0)
print(f"{matching / 10:.1f} {common} {20 * math.log10(peak) if peak else -999:.1f}")
PY
}

# Ends the program of pid $1 and waits for it.
end_program() {
    kill "$1" 2>/dev/null
    wait "$1" 2>/dev/null
}

# Starts the program on the arguments with its sound into $E2E_DIR/<case>.wav and its boxes
# into <case>.boxes; sets pid. The file is written as fast as the sound is decoded, unless
# $realtime is set: then the sound plays in real time and is not kept.
start_gui() { # case [arguments]
    local case=$1
    shift
    local sink="wavenc ! filesink location=\"$E2E_DIR/$case.wav\""
    [ -z "${realtime:-}" ] || sink="fakesink sync=true"
    QUAVIX_AUDIO_SINK=$sink \
        QUAVIX_DIALOG_LOG="$E2E_DIR/$case.boxes" "$gui" "$@" >"$E2E_DIR/$case.log" 2>&1 &
    pid=$!
    own_pid $pid
}

# Plays the arguments and checks that the tone of `freq` Hz was heard for most of its 1.5 s
# ($least seconds, 1.2 unless told), and that no box was shown (a list's dead entry is
# passed over).
hears() { # case freq [arguments]
    local case=$1 freq=$2 got seconds common peak
    shift 2
    start_gui "$case" "$@"
    # The WAV's header is written again when the last sound has gone out.
    wait_for "wav_seconds '$E2E_DIR/$case.wav'" 20 ||
        fail "$case: nothing played within 20 s: $(cat "$E2E_DIR/$case.log" "$E2E_DIR/$case.boxes" 2>/dev/null)"
    end_program $pid
    got=$(tone_of "$E2E_DIR/$case.wav" "$freq") || fail "$case: the recording does not read"
    read -r seconds common peak <<<"$got"
    echo "$case: $freq Hz for $seconds s, peak $peak dBFS"
    "$py" -c "import sys; sys.exit(0 if $seconds >= ${least:-1.2} else 1)" ||
        fail "$case: $seconds s of $freq Hz heard (mostly $common Hz), not 1.5 s"
    [ ! -s "$E2E_DIR/$case.boxes" ] || fail "$case: a box was shown: $(cat "$E2E_DIR/$case.boxes")"
    last_peak=$peak
}

# --- the twelve types --------------------------------------------------------------------
for t in mp3:500 wav:600 asf:700 ra:800 rm:900 au:1000 snd:1100; do
    hears "type-${t%%:*}" "${t#*:}" "$media/tone.${t%%:*}"
done
for t in mid rmi; do
    # A piano's note fades and its overtones take over the zero crossings as it does.
    least=0.6 hears "type-$t" 440 "$media/tone.$t"
    # As loud as other files: a full-velocity note peaks near -6 dBFS.
    "$py" -c "import sys; sys.exit(0 if -12 <= $last_peak <= -1 else 1)" ||
        fail "type-$t: a full-velocity note peaks at $last_peak dBFS"
done

# --- lists and links, their first entry dead ---------------------------------------------
# $1: how the dead entry is named, $2: the live one; each list names the live one its own way.
write_lists() { # folder dead live-pls live-m3u live-xspf live-asx live-ram live-rmm
    local dir=$1 dead=$2
    printf '[playlist]\nNumberOfEntries=2\nFile1=%s\nFile2=%s\nTitle2=Live\nVersion=2\n' \
        "$dead" "$3" >"$dir/list.pls"
    printf '#EXTM3U\n#EXTINF:-1,Dead\n%s\n#EXTINF:2,Live\n%s\n' "$dead" "$4" >"$dir/list.m3u"
    cat >"$dir/list.xspf" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<playlist version="1" xmlns="http://xspf.org/ns/0/"><trackList>
<track><location>$dead</location></track><track><location>$5</location><title>Live</title></track>
</trackList></playlist>
XML
    printf '<ASX version="3.0">\r\n<Entry><Ref href="%s"/></Entry>\r\n<Entry><Title>Live</Title><Ref href="%s"/></Entry>\r\n</ASX>\r\n' \
        "$dead" "$6" >"$dir/list.asx"
    printf '%s\n%s\n' "$dead" "$7" >"$dir/list.ram"
    printf '%s\n%s\n' "$dead" "$8" >"$dir/list.rmm"
}
# Local: relative names, absolute paths and file URIs.
write_lists "$media" "$media/gone.mp3" tone.mp3 "$media/tone.wav" "file://$media/tone.asf" \
    tone.au "file://$media/tone.rm" "$media/tone.snd"
lists="pls:500 m3u:600 xspf:700 asx:1000 ram:900 rmm:1100"
for l in $lists; do
    hears "local-${l%%:*}" "${l#*:}" "$media/list.${l%%:*}"
done

# Over http, from a local web server: a dead address first, then relative and absolute ones.
port=$(free_port)
web=http://127.0.0.1:$port
"$py" -m http.server --bind 127.0.0.1 --directory "$media" "$port" >"$E2E_DIR/http.log" 2>&1 &
own_pid $!
wait_for "curl -sf $web/tone.mp3 -o /dev/null" 10 || fail "the web server did not start"
mkdir -p "$media/web"
write_lists "$media/web" "$web/gone.mp3" ../tone.mp3 "$web/tone.wav" ../tone.asf \
    "$web/tone.au" ../tone.rm "$web/tone.snd"
for l in $lists; do
    hears "http-${l%%:*}" "${l#*:}" "$web/web/list.${l%%:*}"
done

# --- a station's title, as its server sends it ------------------------------------------
# The status display as a screen reader hears it: every text it shows, with the time it was
# first seen, into $1 until the program of pid $2 ends.
watch_status() { # file pid
    "$py" - "$@" <<'PY'
import sys, time
import pyatspi
out, pid = sys.argv[1], int(sys.argv[2])
def alive():
    try:
        import os
        os.kill(pid, 0)
        return True
    except OSError:
        return False
def status_label():
    def walk(node):
        try:
            if node.getRole() == pyatspi.ROLE_LABEL and node.name.split(",")[0] in (
                    "Playing", "Paused", "Stopped", "Opening"):
                return node
            for child in node:
                found = child is not None and walk(child)
                if found:
                    return found
        except Exception:
            pass
        return None
    for app in pyatspi.Registry.getDesktop(0):
        try:
            if app is not None and app.get_process_id() == pid:
                return walk(app)
        except Exception:
            pass
    return None
label = None
while alive() and label is None:
    label = status_label()
    time.sleep(0.1)
last = None
with open(out, "a") as f:
    while alive():
        try:
            name = label.name
        except Exception:
            break
        if name != last:
            f.write(f"{time.time():.3f}\t{name}\n")
            f.flush()
            last = name
        time.sleep(0.05)
PY
}
"$py" -c 'import pyatspi; pyatspi.Registry.getDesktop(0).childCount' ||
    fail "the accessibility bus does not start"
gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.freedesktop.DBus.Properties.Set org.a11y.Status IsEnabled '<true>' >/dev/null ||
    fail "cannot switch accessibility on"

start_icecast
radio=http://127.0.0.1:$ICECAST_PORT/radio.mp3
# A source that sends as it encodes, as radio stations do (shout2send sends in bursts, and
# the server then puts a new title into its stream seconds late).
ffmpeg -hide_banner -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=44100" \
    -ac 2 -c:a libmp3lame -b:a 128k -content_type audio/mpeg -f mp3 \
    "icecast://source:$ICECAST_PASSWORD@127.0.0.1:$ICECAST_PORT/radio.mp3" >"$E2E_DIR/source.log" 2>&1 &
own_pid $!
wait_for "curl -sf http://127.0.0.1:$ICECAST_PORT/status-json.xsl | grep -q '/radio.mp3'" 10 ||
    fail "the station's source is not on the air: $(cat "$E2E_DIR/source.log")"
start_gui station "$radio"
station=$pid
watch_status "$E2E_DIR/station.status" $station &
wait_for '[ "$(playerctl -p quavix status 2>/dev/null)" = Playing ]' 20 ||
    fail "the station does not play: $(cat "$E2E_DIR/station.log")"
wait_for "grep -q 'Playing, ' '$E2E_DIR/station.status'" 10 ||
    fail "no status display seen: $(cat "$E2E_DIR/station.status")"
playerctl -p quavix --follow metadata title >"$E2E_DIR/station.follow" 2>&1 &
own_pid $!
set_title() {
    curl -sf -u "source:$ICECAST_PASSWORD" -G "http://127.0.0.1:$ICECAST_PORT/admin/metadata" \
        --data-urlencode mount=/radio.mp3 --data-urlencode mode=updinfo \
        --data-urlencode "song=$1" >/dev/null || fail "the server took no title"
}
# For its first seconds a new listener is sent the server's burst of sound from before it
# came, and a title changed then reaches it only after that: a first title shows when the
# listener has caught up, and the changes after it are timed, as songs change on a station
# one listens to.
set_title "Radio Band - First Song"
wait_for '[ "$(playerctl -p quavix metadata title 2>/dev/null)" = "Radio Band - First Song" ]' 15 ||
    fail "the station's first title never came: $(cut -f2 "$E2E_DIR/station.status")"
# The server changes its title twice; each reaches both within 2 s, and the media controls
# are told of it (PropertiesChanged, which --follow prints).
for title in "Radio Band - On Air Song" "Radio Band - Next Song"; do
    set_title "$title"
    changed=$(date +%s.%N)
    wait_for '[ "$(playerctl -p quavix metadata title 2>/dev/null)" = "$title" ]' 2 ||
        fail "playerctl says \"$(playerctl -p quavix metadata title 2>&1)\", not \"$title\""
    wait_for "grep -qxF '$title' '$E2E_DIR/station.follow'" 1 ||
        fail "no change of the title was signalled: $(cat "$E2E_DIR/station.follow")"
    wait_for "grep -qF 'Playing, $title, ' '$E2E_DIR/station.status'" 2 ||
        fail "the status display said: $(cut -f2 "$E2E_DIR/station.status")"
    seen=$(grep -F "Playing, $title, " "$E2E_DIR/station.status" | head -n 1 | cut -f1)
    "$py" -c "import sys; sys.exit(0 if $seen - $changed <= 2 else 1)" ||
        fail "\"$title\" reached the status display $("$py" -c "print(round($seen - $changed, 2))") s late"
    echo "station: \"$title\" shown $("$py" -c "print(round(max(0, $seen - $changed), 2))") s after the server changed it"
    if [ -n "${E2E_SHOT:-}" ] && [ "$title" = "Radio Band - On Air Song" ]; then
        ffmpeg -hide_banner -loglevel error -y -f x11grab -video_size 1280x800 -i "$DISPLAY" \
            -frames:v 1 "$E2E_SHOT" || fail "no screenshot"
    fi
done
end_program $station

# --- what it says when it cannot ---------------------------------------------------------
# Answers every box of the program of pid $1 as a user does.
answer_boxes() {
    local id
    for id in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
        if xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q DIALOG; then
            xdotool windowactivate --sync "$id" >/dev/null 2>&1 || true
            xdotool key --clearmodifiers --window "$id" Escape >/dev/null 2>&1 || true
        fi
    done
}
# A single thing opened that cannot play: one box with the reason.
tells() { # case pattern file
    start_gui "$1" "$3"
    wait_for "grep -qE '$2' '$E2E_DIR/$1.boxes'" 20 ||
        fail "$1: no box saying why: $(cat "$E2E_DIR/$1.boxes" "$E2E_DIR/$1.log" 2>/dev/null)"
    answer_boxes $pid
    end_program $pid
    [ "$(wc -l <"$E2E_DIR/$1.boxes")" = 1 ] || fail "$1: more than one box: $(cat "$E2E_DIR/$1.boxes")"
    echo "$1: $(cat "$E2E_DIR/$1.boxes")"
}
echo "not a song" >"$media/song.mp3"
tells not-sound '^Quavix: Cannot play ".*/song.mp3": it is not a sound file' "$media/song.mp3"
tells missing '^Quavix: Cannot play ".*/missing.mp3": the file does not exist' "$media/missing.mp3"

# An entry of a longer play list is named in the status display, which keeps saying why
# while the next entry plays; no box. The list: a long tone on the command line, then two
# files handed to the running program as a file manager does (appended to the list).
realtime=1 start_gui entry "$media/long.wav"
wid=$(wait_for_window '^Quavix$' 20) || fail "entry: no strip: $(cat "$E2E_DIR/entry.log")"
watch_status "$E2E_DIR/entry.status" $pid &
"$(dirname "$gui")/quavix" "$media/song.mp3" && "$(dirname "$gui")/quavix" "$media/tone.au" ||
    fail "entry: the running program did not take the files"
wait_for "grep -qF 'Playing, long.wav' '$E2E_DIR/entry.status'" 10 ||
    fail "entry: the first entry did not play: $(cut -f2 "$E2E_DIR/entry.status")"
wait_for '[ "$(playerctl -p quavix metadata title 2>/dev/null)" = tone.au ]' 20 ||
    fail "entry: the list did not go on: $(cut -f2 "$E2E_DIR/entry.status")"
told='Cannot play ".*/song.mp3": it is not a sound file'
tail -n 1 "$E2E_DIR/entry.status" | grep -qE "$told" ||
    fail "entry: while the next entry plays the status display says: $(cut -f2 "$E2E_DIR/entry.status")"
end_program $pid
[ ! -s "$E2E_DIR/entry.boxes" ] || fail "entry: a box: $(cat "$E2E_DIR/entry.boxes")"
echo "entry: $(grep -E "$told" "$E2E_DIR/entry.status" | cut -f2 | head -n 1)"

echo "PASS: twelve types and six kinds of lists, local and over http, played; a station's title followed; failures told"
