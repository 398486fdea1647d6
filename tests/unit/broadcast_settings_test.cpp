// The broadcast section of the profile, the titles listeners see, the retry pauses and the
// request that sets a title on the server.
#include "platform/Broadcast.h"
#include "platform/gstreamer/IcecastRequests.h"
#include "platform/posix/IniProfile.h"
#include "support/Rig.h"

#include <QUrl>
#include <gtest/gtest.h>
#include <sys/stat.h>

using quavix::BroadcastSettings;
using quavix::testing::Sandbox;

namespace {

struct Read {
    std::optional<BroadcastSettings> settings;
    std::vector<std::string> problems;
};

Read readProfile(const Sandbox& box, const std::string& text)
{
    quavix::IniProfile profile(box.write("quavix.ini", text));
    Read r;
    r.settings = quavix::readBroadcastSettings(profile, r.problems);
    return r;
}

} // namespace

TEST(BroadcastSettings, ReadsEveryKeyWithItsDefault)
{
    Sandbox box;
    auto r = readProfile(box, "[Broadcast]\nURL=http://radio.example:8123/live.mp3\n");
    ASSERT_TRUE(r.settings);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.settings->host, "radio.example");
    EXPECT_EQ(r.settings->port, 8123);
    EXPECT_EQ(r.settings->mount, "/live.mp3");
    EXPECT_EQ(r.settings->user, "source");
    EXPECT_EQ(r.settings->password, "");
    EXPECT_EQ(r.settings->format, BroadcastSettings::Format::Mp3);
    EXPECT_EQ(r.settings->bitrate, 128);
    EXPECT_TRUE(r.settings->localOutput);

    r = readProfile(box,
                    "[broadcast]\r\nurl = HTTP://host/a/b.ogg\r\nUser=dj\r\nPassword=\"p w\"\r\n"
                    "Format=ogg\r\nBitrate=96\r\nName=Night\r\nDescription=Songs\r\n"
                    "Genre=Jazz\r\nLocalOutput=no\r\n");
    ASSERT_TRUE(r.settings);
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.settings->port, 8000); // the server's usual port when the URL has none
    EXPECT_EQ(r.settings->mount, "/a/b.ogg");
    EXPECT_EQ(r.settings->user, "dj");
    EXPECT_EQ(r.settings->password, "p w");
    EXPECT_EQ(r.settings->format, BroadcastSettings::Format::Ogg);
    EXPECT_EQ(r.settings->bitrate, 96);
    EXPECT_EQ(r.settings->name, "Night");
    EXPECT_EQ(r.settings->description, "Songs");
    EXPECT_EQ(r.settings->genre, "Jazz");
    EXPECT_FALSE(r.settings->localOutput);
    EXPECT_EQ(r.settings->address(), "http://host:8000/a/b.ogg");
}

TEST(BroadcastSettings, NoSectionNoUrlOrABadUrlMeansNoBroadcast)
{
    Sandbox box;
    EXPECT_FALSE(readProfile(box, "[File Locations]\nFileList=/x\n").settings);
    EXPECT_FALSE(readProfile(box, "[Broadcast]\nPassword=x\n").settings);
    for (const char* url : {"ftp://host/m", "http://host", "http://host/", "http://:8000/m",
                            "http://host:0/m", "http://host:99999/m", "http://host:80x/m",
                            "http://ho st/m", "http://host/m?x=1", "host:8000/m"}) {
        auto r =
            readProfile(box, std::string("[Broadcast]\nURL=") + url + "\nPassword=topsecret\n");
        EXPECT_FALSE(r.settings) << url;
        ASSERT_EQ(r.problems.size(), 1u) << url;
        EXPECT_EQ(r.problems[0].find("topsecret"), std::string::npos);
    }
}

TEST(BroadcastSettings, CredentialsInTheUrlAreUsedButNeverShown)
{
    Sandbox box;
    auto r = readProfile(box, "[Broadcast]\nURL=http://dj:topsecret@host:8000/m\n");
    ASSERT_TRUE(r.settings);
    EXPECT_EQ(r.settings->user, "dj");
    EXPECT_EQ(r.settings->password, "topsecret");
    EXPECT_EQ(r.settings->address(), "http://host:8000/m");
}

TEST(BroadcastSettings, UnusableValuesFallBackAndSaySo)
{
    Sandbox box;
    auto r = readProfile(box, "[Broadcast]\nURL=http://h:1/m\nFormat=AAC\nBitrate=100\n"
                              "LocalOutput=maybe\n");
    ASSERT_TRUE(r.settings);
    EXPECT_EQ(r.settings->format, BroadcastSettings::Format::Mp3);
    EXPECT_EQ(r.settings->bitrate, 128);
    EXPECT_TRUE(r.settings->localOutput);
    ASSERT_EQ(r.problems.size(), 3u);
    EXPECT_NE(r.problems[0].find("\"AAC\""), std::string::npos);
    EXPECT_NE(r.problems[1].find("\"100\""), std::string::npos);
    EXPECT_NE(r.problems[2].find("\"maybe\""), std::string::npos);

    // Each format has its own range: 40 is an MPEG rate but too little for Ogg.
    EXPECT_EQ(readProfile(box, "[Broadcast]\nURL=http://h/m\nBitrate=40\n").settings->bitrate, 40);
    r = readProfile(box, "[Broadcast]\nURL=http://h/m\nFormat=Ogg\nBitrate=40\n");
    EXPECT_EQ(r.settings->bitrate, 128);
    EXPECT_EQ(r.problems.size(), 1u);
    EXPECT_EQ(readProfile(box, "[Broadcast]\nURL=http://h/m\nFormat=Ogg\nBitrate=100\n")
                  .settings->bitrate,
              100);
}

TEST(BroadcastSettings, APasswordOthersCanReadGetsOneWarning)
{
    Sandbox box;
    BroadcastSettings s;
    const std::string path = box.write("quavix.ini", "[Broadcast]\n");
    ::chmod(path.c_str(), 0644);
    EXPECT_FALSE(quavix::passwordExposure(s, path)); // no password, nothing to warn of
    s.password = "topsecret";
    auto warning = quavix::passwordExposure(s, path);
    ASSERT_TRUE(warning);
    EXPECT_NE(warning->find(path), std::string::npos);
    EXPECT_EQ(warning->find("topsecret"), std::string::npos);
    ::chmod(path.c_str(), 0640);
    EXPECT_TRUE(quavix::passwordExposure(s, path)); // the group are other users too
    ::chmod(path.c_str(), 0600);
    EXPECT_FALSE(quavix::passwordExposure(s, path));
    EXPECT_FALSE(quavix::passwordExposure(s, box.path("missing.ini")));
}

TEST(BroadcastTitles, ConventionThenTagsThenTheFileName)
{
    using quavix::streamTitle;
    EXPECT_EQ(streamTitle("Group - Title", "Artist", "Song", "/m/a.mp3"), "Group - Title");
    EXPECT_EQ(streamTitle("", "Artist", "Song", "/m/a.mp3"), "Artist - Song");
    EXPECT_EQ(streamTitle("", "", "Song", "/m/a.mp3"), "Song");
    EXPECT_EQ(streamTitle("", "Artist", "", "/m/a.mp3"), "Artist");
    EXPECT_EQ(streamTitle("", "", "", "/music/My Song.final.mp3"), "My Song.final");
    EXPECT_EQ(streamTitle("", "", "", "/music/.hidden"), ".hidden");
    EXPECT_EQ(streamTitle("", "", "", "relative"), "relative");
    EXPECT_EQ(streamTitle("", "", "", "http://radio.example/live"), "http://radio.example/live");
}

TEST(BroadcastRetries, PausesDoubleFromOneSecondToAMinute)
{
    std::vector<long> pauses;
    for (int failures = 1; failures <= 9; ++failures)
        pauses.push_back(quavix::broadcastRetryPause(failures).count());
    EXPECT_EQ(pauses, (std::vector<long>{1, 2, 4, 8, 16, 32, 60, 60, 60}));
    EXPECT_EQ(quavix::broadcastRetryPause(1000000).count(), 60);
}

TEST(BroadcastTitles, TheTitleRequestEscapesTheTitleAndAuthenticates)
{
    BroadcastSettings s;
    s.host = "radio.example";
    s.port = 8000;
    s.mount = "/live.mp3";
    s.user = "source";
    s.password = "hackme";
    const std::string request = quavix::icecastTitleRequest(s, "AC/DC & Co - Été = 100%");
    EXPECT_EQ(request.rfind("GET /admin/metadata?mount=/live.mp3&mode=updinfo&charset=UTF-8&song="
                            "AC/DC%20%26%20Co%20-%20%C3%89t%C3%A9%20%3D%20100%25 HTTP/1.0\r\n",
                            0),
              0u)
        << request;
    EXPECT_NE(request.find("\r\nHost: radio.example:8000\r\n"), std::string::npos);
    // base64("source:hackme")
    EXPECT_NE(request.find("\r\nAuthorization: Basic c291cmNlOmhhY2ttZQ==\r\n"), std::string::npos);
    EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
    // Line breaks in a title cannot add header lines.
    EXPECT_EQ(quavix::icecastTitleRequest(s, "a\r\nX-Evil: 1").find("\r\nX-Evil"),
              std::string::npos);
}

// The server reads a request into a buffer of a few kB and refuses a longer one: a long
// title goes out cut, at a character's boundary, rather than not at all.
TEST(BroadcastTitles, ALongTitleIsCutToWhatTheServerTakes)
{
    BroadcastSettings s;
    s.host = "radio.example";
    s.mount = "/live.mp3";
    std::string title;
    for (int i = 0; i < 3000; ++i)
        title += "\xc3\xa9"; // é: two bytes, six escaped
    const std::string request = quavix::icecastTitleRequest(s, title);
    EXPECT_LT(request.size(), 4000u);
    const std::string head = "&song=";
    const std::size_t from = request.find(head) + head.size();
    const std::string song = request.substr(from, request.find(' ', from) - from);
    ASSERT_FALSE(song.empty());
    EXPECT_EQ(song.size() % 6, 0u) << "cut inside a character";
    EXPECT_EQ(
        title.rfind(QUrl::fromPercentEncoding(QByteArray::fromStdString(song)).toStdString(), 0),
        0u);
}

// Why a connection failed is the server's own answer to a source, as Icecast 2.4 gives it:
// the password is blamed only when the server says so, and its own reason is passed on.
TEST(BroadcastAnswers, TheServersAnswerSaysWhyTheSourceOrTheListenersAreRefused)
{
    using quavix::httpAnswer;
    using quavix::listenerRefusal;
    using quavix::sourceRefusal;
    const std::string head = "\r\nServer: Icecast 2.4.4\r\nConnection: Close\r\n"
                             "Content-Type: text/plain; charset=utf-8\r\n\r\n";
    EXPECT_EQ(sourceRefusal(httpAnswer("HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n\r\n")), "");
    const std::string password =
        sourceRefusal(httpAnswer("HTTP/1.0 401 Authentication Required" + head));
    EXPECT_NE(password.find("user or password"), std::string::npos) << password;
    for (const char* says : {"Mountpoint in use", "Icecast connection limit reached"}) {
        const std::string why =
            sourceRefusal(httpAnswer("HTTP/1.0 403 Forbidden" + head + says + "\r\n"));
        EXPECT_EQ(why.find("password"), std::string::npos) << why;
        EXPECT_NE(why.find(std::string("403 Forbidden: ") + says), std::string::npos) << why;
    }
    EXPECT_EQ(sourceRefusal(httpAnswer("")), "the server sent no answer to the source");
    EXPECT_EQ(sourceRefusal(httpAnswer("SSH-2.0-OpenSSH_9.2\r\n")),
              "the server sent no answer to the source");

    EXPECT_EQ(listenerRefusal(httpAnswer("HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n\r\n")),
              "");
    EXPECT_NE(listenerRefusal(httpAnswer("HTTP/1.0 403 Forbidden" + head)).find("max-listeners"),
              std::string::npos);
}
