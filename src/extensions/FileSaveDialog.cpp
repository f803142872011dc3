/*
 * Turns bytes and a proposed name into a file on disk and reports the result as an event. The
 * desktop form holds one save at a time in its pending fields: save() fills them, then either
 * starts a chooser program that a timer polls, or writes into the pictures folder at once.
 * pollChooser() ends the chooser road and falls back to that same folder write when the chooser
 * fails by itself. The scripted form keeps the bytes and lets a scheduled reply run answer(),
 * which may write them too.
 */
#include "extensions/FileSaveDialog.h"

#include <cstdlib>

#include "runtime/Log.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

namespace extensions {

namespace {

constexpr const char* kLog = "[SaveDialog] ";

// Strips the line ends a program prints after its answer: "/a/b.jpg\r\n" becomes "/a/b.jpg".
// Trailing spaces stay, since they may belong to a file name.
std::string trimLine(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
}

// A variable that is set but empty counts as not set.
bool envSet(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}

}  // namespace

std::string plainFileName(const std::string& proposed) {
    std::string name = proposed;
    // "a/b/cat.jpg" leaves "cat.jpg"; "cat/" leaves an empty name, which then ends as
    // "picture.jpg".
    if (auto slash = name.find_last_of('/'); slash != std::string::npos) name = name.substr(slash + 1);
    // The result is joined to a folder, so names that stand for a folder are refused, and so is a
    // NUL, which would cut the path short in system calls. The 200 counts bytes and leaves room
    // for a "-2" style suffix under the usual limit of 255.
    bool usable = !name.empty() && name != "." && name != ".." && name.find('\0') == std::string::npos &&
                  name.find('\\') == std::string::npos && name.size() <= 200;
    return usable ? name : "picture.jpg";
}

std::filesystem::path freePathFor(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::path first = folder / name;
    if (!rt::files::existsAt(first)) return first;
    std::filesystem::path p(name);
    // Only the last extension is split off: "cat.tar.gz" is tried next as "cat.tar-2.gz", and a
    // name without an extension just gets the number at its end.
    const std::string stem = p.stem().string(), ext = p.extension().string();
    for (int n = 2; n < 100000; ++n) {
        std::filesystem::path candidate = folder / (stem + "-" + std::to_string(n) + ext);
        if (!rt::files::existsAt(candidate)) return candidate;
    }
    return first;
}

// ---------------------------------------------------------------- desktop form

DesktopFileSaveDialog::DesktopFileSaveDialog(DesktopSaveOptions options) : options_(std::move(options)) {}

DesktopFileSaveDialog::~DesktopFileSaveDialog() {
    // An id of 0 means that no timer runs.
    if (pollId_) rt::clearInterval(pollId_);
}

std::filesystem::path DesktopFileSaveDialog::userPicturesDir() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv ? homeEnv : "";
    if (auto tool = findOnPath("xdg-user-dir")) {
        if (auto out = runForOutput(*tool, {"xdg-user-dir", "PICTURES"}, 2000)) {
            std::filesystem::path dir = trimLine(*out);
            // The tool answers the home folder itself when no pictures folder is configured.
            if (dir.is_absolute() && dir.lexically_normal() != std::filesystem::path(home).lexically_normal())
                return dir.lexically_normal();
        }
    }
    // A relative HOME is passed over, so that the result does not depend on the working directory;
    // the runtime's user folder is the last resort.
    if (!home.empty() && home.front() == '/') return std::filesystem::path(home) / "Pictures";
    return rt::folderPath(rt::Folder::User);
}

void DesktopFileSaveDialog::save(std::vector<std::uint8_t> data, const std::string& proposedName) {
    const std::string name = plainFileName(proposedName);
    // The pending fields belong to the open chooser until it ends. Taking a second save here would
    // put its bytes where the user chose to keep the first, so it is refused and the first goes on
    // untouched.
    if (chooser_) {
        rt::log(std::string(kLog) + "a file chooser is already open; " + name + " is not saved");
        replyWith(*this, When::NextTurn, 0, Outcome::IoError, "a file chooser is already open");
        return;
    }
    chooserAnswered_ = false;
    pending_ = std::move(data);
    pendingName_ = name;
    pendingDir_ = options_.picturesDir.value_or(userPicturesDir());
    const bool display = options_.display.value_or(envSet("DISPLAY") || envSet("WAYLAND_DISPLAY"));
    std::optional<std::filesystem::path> chooser = options_.chooser;
    if (!chooser) chooser = findOnPath("zenity");
    if (!chooser) chooser = findOnPath("kdialog");
    // Both are needed: a chooser without a display could show nothing. If either is missing, or
    // the start below fails, control drops through to saveIntoPictures().
    if (display && chooser) {
        rt::files::createDirectoriesAt(pendingDir_);  // so that the chooser opens there
        const std::filesystem::path start = pendingDir_ / name;
        std::vector<std::string> args;
        // The argument style follows the program's file name. Any chooser not named exactly
        // "kdialog" gets zenity's arguments, so one set through the options has to understand
        // those. The first argument is the program's own name, as argv expects.
        if (chooser->filename() == "kdialog") {
            args = {"kdialog", "--getsavefilename", start.string(), "*.jpg *.jpeg|JPEG pictures"};
        } else {
            args = {chooser->filename().string(), "--file-selection", "--save", "--confirm-overwrite",
                    "--filename=" + start.string()};
        }
        if (auto child = ChildProcess::start(*chooser, args)) {
            chooser_ = std::move(*child);
            rt::log(std::string(kLog) + "file chooser opened (" + chooser->filename().string() + ") for " + name);
            // The timer holds only a weak pointer, so an open chooser does not keep the dialog
            // alive. The cast below holds because the pointer was taken from this very object.
            std::weak_ptr<rt::EventDispatcher> weak = weak_from_this();
            pollId_ = rt::setInterval([weak]() {
                if (auto self = weak.lock()) static_cast<DesktopFileSaveDialog&>(*self).pollChooser();
            }, 100);
            // The bytes stay in pending_ from here until pollChooser() sees the chooser end.
            return;
        }
        rt::log(std::string(kLog) + "the file chooser " + chooser->string() + " could not be started");
    } else {
        rt::log(std::string(kLog) + (display ? "no file chooser installed" : "no display") +
                "; saving into the pictures folder");
    }
    saveIntoPictures();
}

// Takes its input from the pending fields, because it runs either straight from save() or later
// from pollChooser(). On both roads chooserAnswered_ is false by now, so the caller knows to tell
// the user itself.
void DesktopFileSaveDialog::saveIntoPictures() {
    const std::filesystem::path dir = pendingDir_;
    std::filesystem::path file;
    bool ok = rt::files::createDirectoriesAt(dir);
    if (ok) {
        // The free name is looked for only once the folder is known to exist.
        file = freePathFor(dir, pendingName_);
        ok = rt::files::writeBytesAtomicAt(file, pending_);
    }
    // The bytes are dropped even after a failed write; another try needs a new save().
    pending_.clear();
    if (ok) {
        saved_ = file;
        rt::log(std::string(kLog) + "saved into the pictures folder: " + file.string());
    } else {
        rt::log(std::string(kLog) + "cannot write into the pictures folder " + dir.string());
    }
    // The reply waits for the next turn because save() may still be running.
    replyWith(*this, When::NextTurn, 0, ok ? Outcome::Success : Outcome::IoError, ok ? "" : "cannot write " + dir.string());
}

void DesktopFileSaveDialog::pollChooser() {
    if (!chooser_ || !chooser_->poll()) return;
    // The timer is stopped and chooser_ emptied before an event goes out, so a listener may call
    // save() again from inside it without being refused.
    rt::clearInterval(pollId_);
    pollId_ = 0;
    // The exit code and the output belong to the child, so both are read before chooser_ is reset.
    const int code = chooser_->exitCode();
    const std::filesystem::path chosen = trimLine(chooser_->output());
    chooser_.reset();
    // A chooser that ended by itself (not by the user's OK or cancel) showed the user nothing
    // to go by; the save then goes on without it.
    chooserAnswered_ = code == 0 || code == 1;
    // Exit code 0 alone is not enough. If the output is just "\n", the trimmed path is empty and
    // not absolute, and the case falls to the cancel branch below.
    if (code == 0 && chosen.is_absolute() && chosen.has_filename()) {
        bool ok = rt::files::writeBytesAtomicAt(chosen, pending_);
        // Cleared before the event: a listener that starts a new save refills pending_, and
        // clearing afterwards would lose its bytes.
        pending_.clear();
        if (ok) {
            saved_ = chosen;
            rt::log(std::string(kLog) + "saved where chosen: " + chosen.string());
            // Sent directly, since this runs from the timer and the save() call returned long ago.
            dispatchOutcome(*this, Outcome::Success, "");
        } else {
            rt::log(std::string(kLog) + "cannot write " + chosen.string());
            dispatchOutcome(*this, Outcome::IoError, "cannot write " + chosen.string());
        }
        return;
    }
    if (code == 1 || code == 0) {
        pending_.clear();
        rt::log(std::string(kLog) + "cancelled");
        dispatchOutcome(*this, Outcome::Cancel, "");
        return;
    }
    // Reached only with a status other than 0 and 1, so the bytes are still pending for the
    // fallback.
    rt::log(std::string(kLog) + "the file chooser failed (status " + std::to_string(code) + "); saving into the pictures folder");
    saveIntoPictures();
}

// ---------------------------------------------------------------- test form

void TestFileSaveDialog::save(std::vector<std::uint8_t> data, const std::string& proposedName) {
    chooserAnswered_ = showsChooser;
    lastName = plainFileName(proposedName);
    calls.push_back("save " + lastName + " (" + std::to_string(data.size()) + " bytes)");
    lastData = std::move(data);
    if (outputFolder) rt::log(std::string(kLog) + "headless run: " + lastName + " goes into " + outputFolder->string());
    std::weak_ptr<rt::EventDispatcher> weak = weak_from_this();
    // The outcome is fixed at the time of the call, so changing `reply` afterwards does not alter
    // it; the error text is read only when the answer is sent.
    const Outcome outcome = reply.outcome;
    // Never inside the call, even when the script says Now.
    const When when = reply.when == When::Now ? When::NextTurn : reply.when;
    scheduleReply(when, reply.frames, [weak, outcome]() {
        if (auto self = weak.lock()) static_cast<TestFileSaveDialog&>(*self).answer(outcome);
    });
}

void TestFileSaveDialog::answer(Outcome outcome) {
    // Files are written only for a scripted success with an output folder. A failed write turns
    // that success into IoError; without a folder the scripted outcome goes out as it is and
    // saved_ keeps its old value.
    if (outcome == Outcome::Success && outputFolder) {
        std::filesystem::path file = freePathFor(*outputFolder, lastName);
        if (!rt::files::createDirectoriesAt(*outputFolder) || !rt::files::writeBytesAtomicAt(file, lastData)) {
            rt::log(std::string(kLog) + "cannot write " + file.string());
            dispatchOutcome(*this, Outcome::IoError, "cannot write " + file.string());
            return;
        }
        saved_ = file;
        rt::log(std::string(kLog) + "saved: " + file.string());
    }
    dispatchOutcome(*this, outcome, reply.errorText);
}

}  // namespace extensions
