// End-to-end updates in this process against the reference operator: a published game on the server,
// the launcher's application object with a hidden login window, and a message loop that runs until
// the login window closes.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "app/global_module.h"
#include "tests/win/operator_client.h"
#include "tests/win/test_support.h"

struct PublishVersions {
    std::string resInfo = "1.0.0.7";
    std::string pack = "pack00000001";
    std::string manifest1 = "main00000001";
    std::string manifest2 = "plus00000002";
};

// The next version after the default one: every object's tag differs.
PublishVersions SecondVersions();

// The kinds of download host the road runs against: the reference operator, and nginx serving the same
// published folder through the configuration an operator starts from.
enum class Host { kOperator, kNginx };
std::string HostName(const ::testing::TestParamInfo<Host>& info);

class RoadTest : public ::testing::Test {
protected:
    RoadTest();
    ~RoadTest() override;

    // A new application object, as a new start of the launcher would make.
    void Restart();
    // The same with the background and login windows of a normal start, showing the login page.
    void RestartWithWindows();
    void NewModule();
    // Writes `files` (paths below the client folder, "\" separated) as the game and publishes it in this
    // test's own folder of the server. zuRelease\zu.exe and zuDebug\zu.exe (the stub) come along.
    void Publish(const std::map<std::wstring, std::string>& files, const PublishVersions& versions, bool debug = false);
    // Puts a file in this test's folder of the server.
    void Serve(const std::wstring& relative, const std::string& content);
    // The game-login URL naming this test's server folder as the download host.
    std::wstring LoginUrl(const std::string& extra) const;
    // From here on the download host is an nginx serving the same folder, instead of the reference operator.
    void DownloadFromNginx();
    void DownloadFrom(Host host) {
        if (host == Host::kNginx) DownloadFromNginx();
    }
    // The download host's logged requests whose raw path contains `part`, oldest first (ServerRequests' shape).
    std::vector<Json::Value> DownloadRequests(const std::string& part) const;
    // Every published file is in the game folder as published (the other build's client aside).
    void ExpectInstalled(bool debug = false);

    // The repair link's URL, naming the same download host.
    std::wstring RepairUrl() const;

    // Starts the update and runs the message loop until the login window closes. True when the window
    // closed (the game started), and then the client has recorded its start.
    bool RunUpdate(const std::wstring& loginUrl, bool debug = false);
    // Runs the message loop until the login window closes: the loop's exit code, or -1 when it hangs
    // (the window is closed then).
    int RunLoop();
    // Starts the update and runs the message loop until a message box is shown; false when none comes.
    bool RunUntilMessage(const std::wstring& loginUrl);
    // Runs the message loop until `done` says so; false only when it never does.
    bool Pump(const std::function<bool()>& done);

    // Waits (a few seconds at most) until no program named "zu.exe" runs, then ends any that still does, so
    // that a client started by an earlier step or test is not taken for a running game.
    static void WaitForNoClient();
    // What the stub client recorded, once it holds more than `after` bytes and ends with a whole line.
    std::string ClientLog(bool debug = false, size_t after = 0);
    std::wstring ClientLogPath(bool debug = false) const;
    std::wstring GameFolder() const;
    std::string Marker() const { return marker_; }

    TestFolders folders_;
    MessageBoxRecorder boxes_;
    std::unique_ptr<CGlobalModule> app_;
    TempFolder work_;
    std::wstring serverFolder_;  // this test's folder below the server root
    std::string marker_;         // its name, which every request of this test carries in its path
    std::map<std::wstring, std::string> published_;
    std::unique_ptr<NginxServer> nginx_;  // the download host when set, else the reference operator
    std::wstring publishOptions_;  // further options of the publisher: a signing key, an upgrader
};

// A road fixture run once against each kind of download host: the host is the test's parameter.
template <typename Fixture>
class FromEachHost : public Fixture, public ::testing::WithParamInterface<Host> {
protected:
    FromEachHost() { this->DownloadFrom(GetParam()); }
};

std::wstring Wide(const std::string& text);

// Every file below `folder` ("\" separated, with a trailing one) by its path below it, with its bytes.
std::map<std::wstring, std::string> FolderContents(const std::wstring& folder);
