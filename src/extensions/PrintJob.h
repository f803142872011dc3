#pragma once
// A print job: pages drawn from display objects. Offered to the game; this game never
// prints. Desktop form: the pages become a PDF file in the documents folder. Test form:
// scripted, records its pages.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "runtime/Display.h"

namespace extensions {

class IPrintJob {
public:
    virtual ~IPrintJob() = default;
    virtual bool isSupported() const = 0;
    // Opens the job; false when it was refused (then nothing is printed).
    virtual bool start() = 0;
    // Printable page size in points, known after start().
    virtual double pageWidth() const = 0;
    virtual double pageHeight() const = 0;
    // Adds a page showing `area` of the object's own space, drawn with the object's own
    // scale. Throws std::runtime_error when the job is not started or the page fails.
    virtual void addPage(const rt::DisplayObject& object, const rt::Rect& area) = 0;
    // Sends the job; throws std::runtime_error when it cannot be sent.
    virtual void send() = 0;
};

// Writes "print_NNNN.pdf" (the first free number) into the documents folder; A4 landscape.
class PdfPrintJob final : public IPrintJob {
public:
    PdfPrintJob();
    ~PdfPrintJob() override;
    bool isSupported() const override { return true; }
    bool start() override;
    double pageWidth() const override { return 842; }
    double pageHeight() const override { return 595; }
    void addPage(const rt::DisplayObject& object, const rt::Rect& area) override;
    void send() override;
    const std::filesystem::path& file() const { return file_; }

private:
    struct Doc;
    std::unique_ptr<Doc> doc_;
    std::filesystem::path file_;
};

class TestPrintJob final : public IPrintJob {
public:
    bool supported = true;
    bool startAnswer = true;
    bool failPages = false;  // addPage throws
    bool failSend = false;   // send throws
    double width = 842, height = 595;
    std::vector<std::string> calls;  // "start", "addPage NAME x y w h", "send"

    bool isSupported() const override { return supported; }
    bool start() override;
    double pageWidth() const override { return width; }
    double pageHeight() const override { return height; }
    void addPage(const rt::DisplayObject& object, const rt::Rect& area) override;
    void send() override;
};

}  // namespace extensions
