// The stand-ins of the native extensions: answer timing, the simulated phone's album and
// wallpaper, the desktop save dialog's roads, the print job and the choice of forms.
#include <gtest/gtest.h>

#include "temp_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "extensions/Extensions.h"
#include "extensions/Process.h"
#include "runtime/Device.h"
#include "runtime/ImageCodec.h"
#include "runtime/Log.h"
#include "runtime/Registry.h"
#include "runtime/Runtime.h"
#include "runtime/Storage.h"

namespace fs = std::filesystem;
using namespace extensions;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Keeps an environment variable as it was.
class EnvGuard {
public:
    // The value is copied because a later setenv may overwrite the memory getenv points to. The
    // name is kept only as a pointer, so pass a literal or something that outlives the guard.
    explicit EnvGuard(const char* name) : name_(name) {
        if (const char* v = std::getenv(name)) old_ = v;
    }
    ~EnvGuard() {
        // A variable that did not exist is removed again; putting back an empty value would leave
        // it defined, which programs can tell apart.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    void set(const std::string& v) { ::setenv(name_, v.c_str(), 1); }
    void unset() { ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Records the events a dispatcher sends.
struct Listener {
    std::vector<std::string> events;
    // Filled only by events that are an rt::ErrorEvent, so it stays empty after a success.
    std::string lastText;
    // The handlers hold a pointer to this listener. It must outlive the dispatcher's last event,
    // or be detached first with removeAllListeners().
    void attach(rt::EventDispatcher& d) {
        for (const char* type : {rt::Event::COMPLETE, ERROR_EVENT, rt::ErrorEvent::IO_ERROR, CANCEL_EVENT}) {
            d.addEventListener(type, rt::ListenerKey::unique(), [this](rt::Event& e) {
                events.push_back(e.type);
                if (auto* err = dynamic_cast<rt::ErrorEvent*>(&e)) lastText = err->text;
            });
        }
    }
};

class Extensions : public ::testing::Test {
protected:
    void SetUp() override {
        // The device is process-wide and tests replace it, so it is remembered before anything
        // changes and put back in TearDown.
        device_ = rt::device();
        base_ = makeTempDir("tardimo-ext-");
        // Files the forms write under the data root land in this test's own folder, which also
        // makes numbering such as picture_0001 start afresh.
        rt::setDataRoot(base_ / "root");
        rt::Runtime::get().reset();
        resetForTests();
    }
    void TearDown() override {
        resetForTests();
        rt::setDevice(device_);
        rt::Runtime::get().reset();
        // The data root is moved away before the folder it pointed to is deleted.
        rt::setDataRoot({});
        // With an error code remove_all does not throw, so a leftover file cannot break the
        // teardown.
        std::error_code ec;
        fs::remove_all(base_, ec);
    }

    // Makes a small executable shell program for the dialog to run. The stream is closed at the
    // end of its statement, so the script is complete and can be run as soon as this returns.
    fs::path writeScript(const std::string& name, const std::string& body) {
        fs::path p = base_ / name;
        std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
        ::chmod(p.c_str(), 0755);
        return p;
    }

    // Steps frames (and lets real time pass for child programs) until an event came.
    static void waitFor(const Listener& l) {
        // Gives up after 500 turns of 10 ms, about five seconds, without failing by itself; the
        // caller's check of the events then reports the missing answer.
        for (int i = 0; i < 500 && l.events.empty(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            rt::Runtime::get().stepFrame();
        }
    }

    // Four by three pixels in one opaque colour, so a decoded copy can be checked by its width and
    // any single pixel.
    static std::shared_ptr<rt::BitmapData> picture() { return std::make_shared<rt::BitmapData>(4, 3, false, 0xFF3366CC); }

    fs::path base_;
    rt::DeviceInfo device_;
};

// ---------------------------------------------------------------- answer timing

TEST_F(Extensions, RepliesComeWhenScripted) {
    struct Case {
        const char* what;
        Reply reply;
        int noneAfter;  // frames stepped with no answer yet (-1: answered inside the call)
        int byFrame;    // answered after this many frames (0: never within 300)
    };
    // The two numbers mark both sides of the moment of answering. For afterFrames(3) the list must
    // still be empty after 2 frames, and 3 - 2 = 1 further frame must bring exactly one event.
    const Case cases[] = {
        {"now", Reply::now(), -1, 0},
        {"next turn", Reply::nextTurn(), 0, 1},
        {"after 3 frames", Reply::afterFrames(3), 2, 3},
        {"after 100 frames", Reply::afterFrames(100), 99, 100},
        {"never", Reply::never(), 300, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts each round on a fresh runtime, so nothing scheduled in an earlier round can reach
        // this one.
        rt::Runtime::get().reset();
        auto album = std::make_shared<TestPhotoAlbum>();
        album->reply = c.reply;
        Listener l;
        l.attach(*album);
        album->addBitmapData(*picture());
        if (c.noneAfter < 0) {
            EXPECT_EQ(std::vector<std::string>{rt::Event::COMPLETE}, l.events);
            continue;
        }
        EXPECT_TRUE(l.events.empty()) << "not inside the call";
        rt::Runtime::get().stepFrames(c.noneAfter);
        EXPECT_TRUE(l.events.empty());
        // The reply that never comes has 0 here, and its check ends with the 300 silent frames.
        if (c.byFrame) {
            rt::Runtime::get().stepFrames(c.byFrame - c.noneAfter);
            EXPECT_EQ(std::vector<std::string>{rt::Event::COMPLETE}, l.events);
        }
    }
}

TEST_F(Extensions, RepliesCarryTheirOutcome) {
    const std::pair<Outcome, const char*> cases[] = {{Outcome::Success, rt::Event::COMPLETE},
                                                     {Outcome::Error, ERROR_EVENT},
                                                     {Outcome::IoError, rt::ErrorEvent::IO_ERROR},
                                                     {Outcome::Cancel, CANCEL_EVENT}};
    for (auto [outcome, type] : cases) {
        auto wp = std::make_shared<TestWallpaper>();
        // An immediate reply puts the event in the list before setWallpaper() returns, so no
        // frames are stepped. The outcome comes from the script and not from the path, which need
        // not exist.
        wp->reply = Reply::now(outcome);
        wp->reply.errorText = "disk full";
        Listener l;
        l.attach(*wp);
        wp->setWallpaper("/x/bg1.png");
        EXPECT_EQ(std::vector<std::string>{type}, l.events);
        EXPECT_EQ(std::vector<std::string>{"setWallpaper /x/bg1.png"}, wp->calls);
        // Error text is set for all four outcomes but travels only with the two error events.
        if (outcome == Outcome::Error || outcome == Outcome::IoError) {
            EXPECT_EQ("disk full", l.lastText);
        }
    }
}

TEST_F(Extensions, AnswerOfAFormThatIsGoneIsDropped) {
    // Declared outside the block so that it outlives the album and can still record an answer that
    // comes too late.
    Listener l;
    {
        auto album = std::make_shared<TestPhotoAlbum>();
        l.attach(*album);
        album->addBitmapData(*picture());
    }
    // The album died with its answer pending. A scheduled reply must not keep the form alive or
    // call into it, otherwise COMPLETE would show up in these frames.
    rt::Runtime::get().stepFrames(2);
    EXPECT_TRUE(l.events.empty());
}

// ---------------------------------------------------------------- album

TEST_F(Extensions, FolderAlbumWritesNumberedPicturesAndThenAnswers) {
    auto album = std::make_shared<FolderPhotoAlbum>();
    EXPECT_TRUE(album->supportsAddBitmapData());
    Listener l;
    l.attach(*album);
    album->addBitmapData(*picture());
    // Asked for within the same frame, so the two pictures must get separate numbers, and each
    // must have its own answer when the frame is stepped.
    album->addBitmapData(*picture());
    EXPECT_TRUE(l.events.empty());
    rt::Runtime::get().stepFrame();
    EXPECT_EQ((std::vector<std::string>{rt::Event::COMPLETE, rt::Event::COMPLETE}), l.events);
    const fs::path dir = rt::dataRoot() / "album";
    EXPECT_EQ(dir / "picture_0002.png", album->lastFile());
    auto bytes = rt::files::readBytesAt(dir / "picture_0001.png");
    ASSERT_TRUE(bytes.has_value());
    auto img = rt::decodeImage(*bytes);
    ASSERT_TRUE(img.has_value());
    EXPECT_EQ(4, img->width);
    // PNG keeps colours exactly, so the first pixel must match picture() in full, including its
    // alpha of FF.
    EXPECT_EQ(0xFF3366CCu, img->argb[0]);
}

TEST_F(Extensions, FolderAlbumThatCannotWriteAnswersAnIoError) {
    // A plain file with the folder's name makes the writing fail for every user, even one whom
    // permissions would not stop.
    const fs::path blocked = base_ / "blocked";
    std::ofstream(blocked) << "a file where the folder should be";
    auto album = std::make_shared<FolderPhotoAlbum>(blocked);
    Listener l;
    l.attach(*album);
    // The capture has to exist before the call, or the message would be missed.
    rt::LogCapture log;
    album->addBitmapData(*picture());
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(std::vector<std::string>{rt::ErrorEvent::IO_ERROR}, l.events);
    EXPECT_TRUE(log.contains("[PhotoAlbum] the picture could not be written"));
}

// ---------------------------------------------------------------- wallpaper

TEST_F(Extensions, SimulatedWallpaperTakesOnlyPictures) {
    auto wp = std::make_shared<SimulatedAndroidWallpaper>();
    const fs::path good = base_ / "bg1.png", bad = base_ / "bad.png";
    // Asserted, because the table below means nothing if the real picture or the three bytes that
    // are no picture could not be written.
    ASSERT_TRUE(rt::files::writeBytesAtomicAt(good, rt::encodePng(picture()->toImage())));
    ASSERT_TRUE(rt::files::writeBytesAtomicAt(bad, Bytes{1, 2, 3}));
    struct Case {
        std::string path;
        const char* event;
    };
    // Bytes that are no picture, a missing file and a bare relative name all end in the same error
    // event; only the full path of a real picture succeeds.
    const Case cases[] = {{good.string(), rt::Event::COMPLETE},
                          {bad.string(), ERROR_EVENT},
                          {(base_ / "missing.png").string(), ERROR_EVENT},
                          {"bg1.png", ERROR_EVENT}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Listener l;
        l.attach(*wp);
        wp->setWallpaper(c.path);
        EXPECT_TRUE(l.events.empty());
        rt::Runtime::get().stepFrame();
        EXPECT_EQ(std::vector<std::string>{c.event}, l.events);
        // The wallpaper lives through all rounds but the listener dies with each one, so its
        // handlers must be removed before the next event is sent.
        wp->removeAllListeners();
    }
    // One entry after four calls: refused files are not recorded.
    EXPECT_EQ(std::vector<std::string>{good.string()}, wp->files());
    EXPECT_TRUE(fs::exists(SimulatedAndroidWallpaper::currentWallpaperFile()));
}

// ---------------------------------------------------------------- forms by device

TEST_F(Extensions, DeviceFormsFollowTheDevice) {
    struct Case {
        const char* kind;
        bool album, wallpaper;
    };
    const Case cases[] = {{"android", true, true}, {"ios", true, false}, {"desktop", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        resetForTests();
        rt::setDevice(rt::deviceFor(c.kind, 1280, 768, "en"));
        installDeviceForms();
        auto album = photoAlbum();
        EXPECT_EQ(c.album, album != nullptr);
        if (album) {
            EXPECT_NE(nullptr, std::dynamic_pointer_cast<FolderPhotoAlbum>(album));
        }
        // The absence of a wallpaper must look the same on every road: no entry in the registry, a
        // null from wallpaper() and a null shared instance.
        EXPECT_EQ(c.wallpaper, rt::ServiceRegistry::has(IWallpaper::CLASS_NAME));
        EXPECT_EQ(c.wallpaper, wallpaper() != nullptr);
        EXPECT_EQ(wallpaper(), IWallpaper::sharedInstance()) << "one shared instance";
        // A headless run (the virtual clock) gets the scripted dialog writing into the user folder.
        auto dialog = std::dynamic_pointer_cast<TestFileSaveDialog>(newFileSaveDialog());
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(rt::folderPath(rt::Folder::User), dialog->outputFolder);
        EXPECT_NE(nullptr, newPrintJob());
    }
}

TEST_F(Extensions, DesktopRunsGetTheDesktopDialog) {
    // The dialog is chosen by how the runtime runs and not by the device: in the test above even a
    // desktop device gets the scripted dialog, and passing false here is what brings the real one.
    rt::Runtime::get().reset(1280, 768, false);
    installDeviceForms();
    EXPECT_NE(nullptr, std::dynamic_pointer_cast<DesktopFileSaveDialog>(newFileSaveDialog()));
}

TEST_F(Extensions, InstalledTestFormsAreKept) {
    rt::setDevice(rt::deviceFor("android", 1280, 768, "en"));
    auto album = std::make_shared<TestPhotoAlbum>();
    auto wp = std::make_shared<TestWallpaper>();
    installPhotoAlbum(album);
    installWallpaper(wp);
    // Fills in only what nobody has installed, so both test forms must survive.
    ensureDeviceForms();
    EXPECT_EQ(album, photoAlbum());
    EXPECT_EQ(wp, wallpaper());
    // Installing null is a decision of its own. It takes the service out of the registry, and the
    // next ensureDeviceForms() must not fill the gap, although an android device would normally
    // get a wallpaper.
    installWallpaper(nullptr);
    EXPECT_FALSE(rt::ServiceRegistry::has(IWallpaper::CLASS_NAME));
    ensureDeviceForms();
    EXPECT_EQ(nullptr, wallpaper()) << "an installed absence stays";
}

// ---------------------------------------------------------------- save dialog

TEST_F(Extensions, ProposedNamesBecomePlainFileNames) {
    // Only the part after the last slash is kept, so "../../evil.jpg" becomes "evil.jpg" and
    // cannot lead out of the chosen folder. Where nothing usable remains, as with "dir/", "..", an
    // empty name or one with a backslash, the name becomes picture.jpg.
    const std::pair<const char*, const char*> cases[] = {
        {"tardimo_1.jpg", "tardimo_1.jpg"}, {"../../evil.jpg", "evil.jpg"}, {"/etc/passwd", "passwd"},
        {"a/b.jpg", "b.jpg"},               {"", "picture.jpg"},           {"..", "picture.jpg"},
        {"dir/", "picture.jpg"},            {"back\\slash.jpg", "picture.jpg"},
    };
    for (auto [proposed, plain] : cases) EXPECT_EQ(plain, plainFileName(proposed)) << proposed;
}

TEST_F(Extensions, DesktopDialogWithoutDisplaySavesIntoThePicturesFolder) {
    const fs::path pictures = base_ / "Pictures";
    // The options are, in order, whether there is a display, which chooser to run and the pictures
    // folder to fall back on. The folder does not exist yet, so the dialog has to create it.
    auto dialog = std::make_shared<DesktopFileSaveDialog>(DesktopSaveOptions{false, std::nullopt, pictures});
    Listener l;
    l.attach(*dialog);
    rt::LogCapture log;
    dialog->save(Bytes{1, 2, 3}, "../tardimo_1.jpg");
    EXPECT_TRUE(l.events.empty()) << "never inside the call";
    EXPECT_TRUE(log.contains("[SaveDialog] no display; saving into the pictures folder"));
    // The file is written and logged during save() itself; only the event waits for the next
    // frame, so callers can rely on it never arriving inside the call.
    EXPECT_TRUE(log.contains("[SaveDialog] saved into the pictures folder: " + (pictures / "tardimo_1.jpg").string()));
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(std::vector<std::string>{rt::Event::COMPLETE}, l.events);
    EXPECT_EQ(pictures / "tardimo_1.jpg", dialog->savedPath());
    EXPECT_EQ(Bytes({1, 2, 3}), rt::files::readBytesAt(pictures / "tardimo_1.jpg"));
    // False means the user did not pick the place, so the caller has to say where the picture
    // went.
    EXPECT_FALSE(dialog->chooserAnswered()) << "the caller tells the user";

    // A second picture of the same name does not replace the first.
    dialog->save(Bytes{4}, "tardimo_1.jpg");
    // The number goes before the extension. The path is already known when save() returns, with no
    // frame stepped.
    EXPECT_EQ(pictures / "tardimo_1-2.jpg", dialog->savedPath());
    EXPECT_EQ(Bytes({1, 2, 3}), rt::files::readBytesAt(pictures / "tardimo_1.jpg"));
}

TEST_F(Extensions, DesktopDialogWithADisplayButNoChooser) {
    EnvGuard path("PATH");
    // Points to a folder that was never made, so a chooser installed on the machine running the
    // tests cannot be found.
    path.set((base_ / "empty-bin").string());
    const fs::path pictures = base_ / "Pictures";
    auto dialog = std::make_shared<DesktopFileSaveDialog>(DesktopSaveOptions{true, std::nullopt, pictures});
    rt::LogCapture log;
    dialog->save(Bytes{9}, "x.jpg");
    EXPECT_TRUE(log.contains("[SaveDialog] no file chooser installed; saving into the pictures folder"));
    EXPECT_TRUE(fs::exists(pictures / "x.jpg"));
    EXPECT_FALSE(dialog->chooserAnswered());
}

TEST_F(Extensions, DesktopDialogRunsTheChooserAndWritesWhereChosen) {
    const fs::path pictures = base_ / "Pictures";
    // The space in the name checks that the chooser's answer is taken as a whole line and not cut
    // into words.
    const fs::path chosen = base_ / "chosen" / "my picture.jpg";
    const fs::path argsFile = base_ / "args.txt";
    fs::create_directories(chosen.parent_path());
    // This chooser writes each argument it was given on a line of args.txt and then prints the
    // chosen path, which is how the dialog learns the answer. The file name matters: the log names
    // the chooser after it, and the arguments expected below are zenity's.
    auto script = writeScript("zenity", "printf '%s\\n' \"$@\" > '" + argsFile.string() + "'\nprintf '%s\\n' '" + chosen.string() + "'");
    auto dialog = std::make_shared<DesktopFileSaveDialog>(DesktopSaveOptions{true, script, pictures});
    Listener l;
    l.attach(*dialog);
    rt::LogCapture log;
    dialog->save(Bytes{7, 7}, "tardimo_2.jpg");
    // save() returns while the chooser is still open. The bytes must be kept by the dialog until
    // the program ends and the frame tick notices it.
    EXPECT_TRUE(dialog->choosing());
    EXPECT_TRUE(log.contains("[SaveDialog] file chooser opened (zenity) for tardimo_2.jpg"));
    waitFor(l);
    EXPECT_EQ(std::vector<std::string>{rt::Event::COMPLETE}, l.events);
    EXPECT_EQ(Bytes({7, 7}), rt::files::readBytesAt(chosen));
    EXPECT_EQ(chosen, dialog->savedPath());
    EXPECT_TRUE(dialog->chooserAnswered());
    // The pictures folder only supplies the suggested name; once the user chooses elsewhere,
    // nothing may be written there.
    EXPECT_FALSE(fs::exists(pictures / "tardimo_2.jpg"));
    std::ifstream in(argsFile);
    std::vector<std::string> args;
    for (std::string line; std::getline(in, line);) args.push_back(line);
    // "$@" leaves out the program's own name, so the list starts with the first real option.
    EXPECT_EQ((std::vector<std::string>{"--file-selection", "--save", "--confirm-overwrite",
                                        "--filename=" + (pictures / "tardimo_2.jpg").string()}),
              args);
}

TEST_F(Extensions, DesktopDialogChooserOutcomes) {
    struct Case {
        const char* what;
        const char* body;
        const char* event;
        bool inPictures;
        bool answered;  // the user answered the chooser
    };
    // Exit code 1, or success without any output, counts as the user cancelling. Code 5 means the
    // chooser itself broke, so the picture is still saved, into the pictures folder, and the user
    // counts as not having answered. A relative path is treated as a cancel and not resolved
    // against the working directory.
    const Case cases[] = {
        {"cancelled", "exit 1", CANCEL_EVENT, false, true},
        {"nothing chosen", "exit 0", CANCEL_EVENT, false, true},
        {"the chooser failed", "exit 5", rt::Event::COMPLETE, true, false},
        {"a relative answer", "echo relative.jpg", CANCEL_EVENT, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own folder, so a picture saved by one cannot be found by the next.
        const fs::path pictures = base_ / ("Pictures-" + std::string(c.what));
        auto dialog = std::make_shared<DesktopFileSaveDialog>(
            DesktopSaveOptions{true, writeScript("kdialog", c.body), pictures});
        Listener l;
        l.attach(*dialog);
        dialog->save(Bytes{5}, "tardimo_3.jpg");
        waitFor(l);
        EXPECT_EQ(std::vector<std::string>{c.event}, l.events);
        EXPECT_EQ(c.inPictures, fs::exists(pictures / "tardimo_3.jpg"));
        EXPECT_EQ(c.answered, dialog->chooserAnswered());
    }
}

TEST_F(Extensions, PicturesFolderOfTheDesktop) {
    // Both variables decide where the pictures folder is looked for. Pointing them into the test's
    // folder keeps the settings of the machine's user out of the result.
    EnvGuard home("HOME"), config("XDG_CONFIG_HOME");
    home.set(base_.string());
    config.set((base_ / "config").string());
    fs::create_directories(base_ / "config");
    // The configured folder can be checked only where this program is installed; elsewhere the
    // test still covers the fallback.
    if (findOnPath("xdg-user-dir")) {
        // The file holds the text $HOME unexpanded. With HOME set to base_, it must come out as
        // base_/Bilder.
        std::ofstream(base_ / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
        EXPECT_EQ(base_ / "Bilder", DesktopFileSaveDialog::userPicturesDir());
        // Removed so that the last check really runs with nothing configured.
        fs::remove(base_ / "config" / "user-dirs.dirs");
    }
    EXPECT_EQ(base_ / "Pictures", DesktopFileSaveDialog::userPicturesDir()) << "nothing configured";
}

TEST_F(Extensions, TestDialogNeverAnswersInsideTheCall) {
    auto dialog = std::make_shared<TestFileSaveDialog>();
    // Other test forms answer such a reply inside the call. This dialog puts it off to the next
    // frame, as the desktop dialog does, so code tested against one meets the same order with the
    // other.
    dialog->reply = Reply::now();
    dialog->outputFolder = base_ / "out";
    Listener l;
    l.attach(*dialog);
    dialog->save(Bytes{1}, "tardimo_1.jpg");
    EXPECT_TRUE(l.events.empty());
    EXPECT_EQ(std::vector<std::string>{"save tardimo_1.jpg (1 bytes)"}, dialog->calls);
    rt::Runtime::get().stepFrame();
    EXPECT_EQ(std::vector<std::string>{rt::Event::COMPLETE}, l.events);
    EXPECT_EQ(Bytes{1}, rt::files::readBytesAt(base_ / "out" / "tardimo_1.jpg"));
}

// ---------------------------------------------------------------- print job

TEST_F(Extensions, PdfPrintJobWritesADocument) {
    PdfPrintJob job;
    auto page = std::make_shared<rt::Sprite>();
    page->graphics().beginFill(0xFF00FF);
    // The drawing is centred on its origin, so it starts at minus half its size; the print area
    // passed to addPage is the same rectangle.
    page->graphics().drawRect(-640, -384, 1280, 768);
    page->graphics().endFill();
    // A page needs a started job, so this throws before start() has been called.
    EXPECT_THROW(job.addPage(*page, {-640, -384, 1280, 768}), std::runtime_error);
    ASSERT_TRUE(job.start());
    EXPECT_THROW(job.send(), std::runtime_error) << "no pages";
    // The job is started again after the failed send and can be used as before; the failure took
    // no file number either, as the document below is still print_0001.
    ASSERT_TRUE(job.start());
    page->setScale(0.5);
    job.addPage(*page, {-640, -384, 1280, 768});
    job.send();
    EXPECT_EQ(rt::folderPath(rt::Folder::Documents) / "print_0001.pdf", job.file());
    auto bytes = rt::files::readBytesAt(job.file());
    // The size is checked first because the next line reads four bytes from the start of the file.
    ASSERT_TRUE(bytes && bytes->size() > 4);
    EXPECT_EQ("%PDF", std::string(bytes->begin(), bytes->begin() + 4));
}

TEST_F(Extensions, TestPrintJobIsScripted) {
    TestPrintJob job;
    job.startAnswer = false;
    EXPECT_FALSE(job.start());
    job.startAnswer = true;
    EXPECT_TRUE(job.start());
    rt::Sprite s;
    s.name = "save_mc";
    // The page is refused by an exception, yet the call is recorded, just as the first start() is
    // although it answered false.
    job.failPages = true;
    EXPECT_THROW(job.addPage(s, {-640, -384, 1280, 768}), std::runtime_error);
    EXPECT_EQ((std::vector<std::string>{"start", "start", "addPage save_mc -640 -384 1280 768"}), job.calls);
}

// ---------------------------------------------------------------- processes

TEST_F(Extensions, ProgramsRunWithAnArgumentVector) {
    auto sh = findOnPath("sh");
    ASSERT_TRUE(sh.has_value());
    EXPECT_FALSE(findOnPath("no-such-program-here").has_value());
    // Only a bare program name is looked up; one containing a slash is not found, even if such a
    // file lies below a folder on the path.
    EXPECT_FALSE(findOnPath("bin/sh").has_value());
    // The argument reaches the program as one word, never through a shell's parsing.
    auto out = runForOutput(*sh, {"sh", "-c", "printf '%s' \"$1\"", "sh", "a b; echo no"}, 5000);
    EXPECT_EQ("a b; echo no", out);
    // A program that ends with an error gives no value at all, which differs from one that
    // succeeds and prints nothing.
    EXPECT_FALSE(runForOutput(*sh, {"sh", "-c", "exit 3"}, 5000).has_value());
    // The limit is in milliseconds: 50 against a sleep of five seconds, so the call has to give up
    // long before the program would end by itself.
    EXPECT_FALSE(runForOutput(*sh, {"sh", "-c", "sleep 5"}, 50).has_value()) << "killed when too slow";
}

}  // namespace
