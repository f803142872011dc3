#pragma once
// The file-save dialog: offers bytes to be saved under a proposed file name.
//
// Desktop form: where a display exists and a file chooser is installed (zenity, else
// kdialog), the chooser runs as a separate program (posix_spawn with an argument vector)
// while the game goes on, and the bytes are written where the user chose; otherwise the
// bytes go into the user's pictures folder (XDG_PICTURES_DIR through `xdg-user-dir
// PICTURES`, else ~/Pictures) under the proposed name. The log says which road was taken.
// Test form: scripted; in headless runs it writes into the data root's user folder.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extensions/Process.h"
#include "extensions/Reply.h"

namespace extensions {

class IFileSaveDialog : public rt::EventDispatcher {
public:
    // Offers the bytes for saving. The proposed name is reduced to a plain file name (no
    // folders, no ".."). The answer is an event, never inside the call: rt::Event::COMPLETE
    // once written (savedPath() tells where), CANCEL_EVENT when the user cancelled,
    // rt::ErrorEvent::IO_ERROR when nothing could be written.
    virtual void save(std::vector<std::uint8_t> data, const std::string& proposedName) = 0;
    const std::filesystem::path& savedPath() const { return saved_; }
    // Whether the user answered a file chooser for the last save: the chooser is then the
    // feedback. False when the bytes went somewhere without one (no display, no chooser
    // installed, a chooser that failed); the caller then tells the user how it went.
    bool chooserAnswered() const { return chooserAnswered_; }

protected:
    std::filesystem::path saved_;
    bool chooserAnswered_ = false;
};

// The proposed name as a plain file name: its last path component when that is a usable
// name, else "picture.jpg".
std::string plainFileName(const std::string& proposed);
// A path in `folder` for `name` that names no existing file: the name itself, else the name
// with "-2", "-3", ... before its extension.
std::filesystem::path freePathFor(const std::filesystem::path& folder, const std::string& name);

struct DesktopSaveOptions {
    std::optional<bool> display;                        // default: DISPLAY or WAYLAND_DISPLAY set
    std::optional<std::filesystem::path> chooser;       // default: zenity, else kdialog, on PATH
    std::optional<std::filesystem::path> picturesDir;   // default: xdg-user-dir, else ~/Pictures
};

class DesktopFileSaveDialog final : public IFileSaveDialog {
public:
    explicit DesktopFileSaveDialog(DesktopSaveOptions options = {});
    ~DesktopFileSaveDialog() override;
    void save(std::vector<std::uint8_t> data, const std::string& proposedName) override;
    // True while a chooser is open.
    bool choosing() const { return chooser_.has_value(); }

    // The user's pictures folder as the desktop names it.
    static std::filesystem::path userPicturesDir();

private:
    void saveIntoPictures();
    void pollChooser();

    DesktopSaveOptions options_;
    std::vector<std::uint8_t> pending_;
    std::string pendingName_;
    std::filesystem::path pendingDir_;
    std::optional<ChildProcess> chooser_;
    unsigned pollId_ = 0;
};

// Scripted dialog: answers by `reply`, keeps a call log and the last bytes and name; with an
// output folder, a successful answer first writes the bytes there (as the headless run does).
class TestFileSaveDialog final : public IFileSaveDialog {
public:
    Reply reply;
    bool showsChooser = false;  // what chooserAnswered() says after a save (headless: none)
    std::optional<std::filesystem::path> outputFolder;
    std::vector<std::string> calls;  // "save NAME (N bytes)"
    std::vector<std::uint8_t> lastData;
    std::string lastName;

    void save(std::vector<std::uint8_t> data, const std::string& proposedName) override;
    void answer(Outcome outcome);
};

}  // namespace extensions
