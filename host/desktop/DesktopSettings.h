#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include "host/desktop/DesktopLobbySettings.h"
#include "host/desktop/DesktopSalesSettings.h"
#include "host/scene/SceneSettings.h"

#include "runtime/Value.h"

namespace host {

// What the desktop host's Analytics gives for report parameters.
struct AnalyticsValues {
    double xp = 0;
    double balance = 0;
    double casinoLevel = 1;
    double storeLevel = 1;
    double lpBalance = 0;
    std::string gameBrand{};
    std::string deviceType = "desktop";
    std::string networkType = "wifi";
};

// What the desktop host's AppProperties gives.
struct AppFacts {
    std::string name = "Orvo";
    std::string invitesFAQId = "invites";
    std::string tosLink = "https://example.com/orvo/terms";
    std::string privacyLink = "https://example.com/orvo/privacy";
    std::string storeLink = "https://example.com/orvo/store";  // AppResources.getStoreLink
};

// The desktop host's settings. The defaults need nothing: a development build on a 1136 x 640 screen that keeps
// the app configuration and the local cache in its data directory. Keys and formats: host/desktop/SETTINGS.md.
struct DesktopSettings {
    DesktopLobbySettings lobby{};  // what the lobby's host modules show
    SceneSettings scenes{};        // how scene loads end
    DesktopSalesSettings sales{};  // what the loyalty programme and the app's own links answer
    struct Scale {
        double x = 1;
        double y = 1;
    };

    bool developVersion = true;  // the desktop runner is a development tool
    bool echoAlerts = true;      // native alerts written to standard error
    bool persistent = true;      // AppConfig and LocalCache kept in a database file in the data directory
    std::string dataDir{};       // empty: defaultDataDir()
    std::string formFactor = "1136_640";
    double screenWidth = 1136;
    double screenHeight = 640;
    std::optional<Scale> displayScale{};  // nothing: the screen over the form factor
    // The screen's unusable edges in points: right and left, top and bottom (PlatformAppData's edge insets).
    std::pair<double, double> horizontalInsets{0, 0};
    std::pair<double, double> verticalInsets{0, 0};
    std::string appVersion = "1.0.0";
    double hardCodedAppVersion = 120;
    std::string platformType = "Desktop";
    AnalyticsValues analytics{};
    AppFacts app{};
    std::string myVindelId = "100001";  // the signed-in player
    bool firebaseLogin = false;         // the player signed in through Firebase
    bool appleLoginSupported = false;   // the device offers Apple sign-in
    bool portalShown = true;            // the portal (the lobby) shows, not a venue
    std::string casinoDisplayName{};    // the display name of the venue the player is in
    bool venueWorld3D = false;          // the venue the player is in is a 3D one (VindelEngine.getVenueWorld)
    std::string venueRoom{};            // the venue room file: its players and their avatars; empty: none
    bool showUserProfile = true;        // profile bubbles may open
    std::string gamesMenuFolder{};      // the venues' machine files VENUE.json; empty: no venue has machines
    // The venues travel knows, by display name: {"DISPLAY": {"name": VENUE, "machines": [UI, ...]}}.
    runtime::Value venues{};
    // Host modules the desktop host leaves out, to run as on a host that lacks them (optional modules).
    std::vector<std::string> withoutModules{};
    // Optional members of host modules ("CDSHandler.purchaseItemAtIndex") taken away, as on a host without them.
    std::vector<std::string> withoutMembers{};
    // The avatar outfits CostumesCacheManager knows, by outfit id: {"pics": [...], "externalData": {...}}.
    std::map<std::string, runtime::Value, std::less<>> costumes{};
    std::optional<double> serverTime{};  // epoch milliseconds the server clock starts at; nothing: the system clock
    std::string appScheme = "orvo";      // links of the app's own scheme open like http and https ones
    bool openLinks = false;              // launched links are opened with the desktop's opener, else only logged
    double httpTimeout = 30;             // seconds a server request may take; 0: no limit
    double downloadTimeout = 300;        // seconds a download may take; 0: no limit
    double downloadMaxBytes = 64 * 1024 * 1024;  // a larger download fails
    // Base URLs by sub-domain key ("login", "api", "socialfe", ...).
    std::map<std::string, std::string, std::less<>> baseUrls{};
    // App configuration values that win over the stored ones at start-up; they are saved only once the app
    // writes the key itself.
    std::map<std::string, runtime::Value, std::less<>> appConfig{};

    std::optional<std::string> baseUrl(std::string_view key) const;
    // The data directory (not created here), or nothing when neither it nor a home directory is known.
    std::optional<std::filesystem::path> resolvedDataDir() const;
    // The form factor's width and height, or nothing when it is not "W_H" with two positive numbers.
    std::optional<Scale> formFactorSize() const;
    // How much an authored scene is scaled on each axis to fit the screen: for the target resolution when one is
    // given, else the set display scale, else the screen over the form factor (1 on an axis that cannot be told).
    Scale displayScaleFor(std::optional<Scale> target = std::nullopt) const;

    // Applies one "key = value" setting. An unknown key or a bad value adds a warning line (starting with
    // "[WARN] " and naming `where`) and leaves the settings as they were.
    bool apply(std::string_view key, std::string_view value, std::string_view where,
               std::vector<std::string>& warnings);
};

// $XDG_DATA_HOME/orvo, else ~/.local/share/orvo; nothing without either.
std::optional<std::filesystem::path> defaultDataDir();

// Applies the settings of a "key = value" text: one setting a line; blank lines and lines starting with "#" are
// skipped. `source` names the text in warnings ("<source>:<line>").
void readSettingsText(std::string_view text, std::string_view source, DesktopSettings& settings,
                      std::vector<std::string>& warnings);
// The same for a file; a file that cannot be read is a warning.
void readSettingsFile(const std::filesystem::path& file, DesktopSettings& settings, std::vector<std::string>& warnings);

struct SettingsLoad {
    DesktopSettings settings;
    std::vector<std::string> warnings;  // log lines for the host's output
    std::vector<std::string> rest;      // the arguments that are no settings options, in order
};

// The settings options of the command line: "--settings FILE" (read first, in order, so the other options
// win), "--set KEY=VALUE", "--data-dir DIR" and "--server KEY=URL" (a base URL), each also as "--option=...".
// Everything else, and all after "--", is left in `rest`. `args` has no program name.
SettingsLoad parseCommandLine(const std::vector<std::string>& args, DesktopSettings base = {});
SettingsLoad parseCommandLine(int argc, const char* const* argv);

}  // namespace host
