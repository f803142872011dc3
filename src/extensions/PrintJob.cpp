/*
 * Prints by drawing pages into a PDF held in memory and writing it to the documents folder at the
 * end. The order is start(), then addPage() for each page, then send(); doc_ exists only between
 * start() and send(), and the later calls throw without it. The scripted job logs the same calls
 * and fails where it is told to.
 */
#include "extensions/PrintJob.h"

#include <cairo-pdf.h>

#include <cstdio>
#include <stdexcept>

#include "runtime/CairoPtr.h"
#include "runtime/Log.h"
#include "runtime/Storage.h"

namespace extensions {

// The surface writes into `bytes`, so it is declared after it: members are destroyed in reverse
// order, and the surface goes while its target still exists.
struct PdfPrintJob::Doc {
    std::vector<std::uint8_t> bytes;
    rt::SurfacePtr surface;
    int pages = 0;
};

namespace {
// Cairo hands over the PDF piece by piece, so each piece is appended to what came before.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}
}  // namespace

PdfPrintJob::PdfPrintJob() = default;
PdfPrintJob::~PdfPrintJob() = default;

bool PdfPrintJob::start() {
    doc_ = std::make_unique<Doc>();
    // Cairo keeps the address of `bytes`; Doc lives on the heap so that this address stays the
    // same until send() is done.
    doc_->surface.reset(cairo_pdf_surface_create_for_stream(appendBytes, &doc_->bytes, pageWidth(), pageHeight()));
    // Cairo reports a failed creation through the surface's status, not by a null pointer.
    // Dropping doc_ then leaves the job as not started.
    if (cairo_surface_status(doc_->surface.get()) != CAIRO_STATUS_SUCCESS) {
        doc_.reset();
        return false;
    }
    return true;
}

void PdfPrintJob::addPage(const rt::DisplayObject& object, const rt::Rect& area) {
    if (!doc_) throw std::runtime_error("print job not started");
    rt::ContextPtr page(cairo_create(doc_->surface.get()));
    cairo_t* cr = page.get();
    const double sx = object.scaleX(), sy = object.scaleY();
    cairo_rectangle(cr, 0, 0, area.width * sx, area.height * sy);
    cairo_clip(cr);
    // Clip and shift are both in scaled units. For an area at x 10, 100 wide, with scale 2, the
    // clip is 200 wide and the shift is -20, which brings the area's left edge to the page's edge.
    object.renderContent(cr, rt::Matrix::translation(-area.x * sx, -area.y * sy) * rt::Matrix::scaling(sx, sy), 1.0);
    cairo_show_page(cr);
    // A cairo context keeps its first error, so one check covers all the drawing above; it has to
    // be read before the context is released.
    cairo_status_t status = cairo_status(cr);
    page.reset();
    if (status != CAIRO_STATUS_SUCCESS) throw std::runtime_error(std::string("print page: ") + cairo_status_to_string(status));
    ++doc_->pages;
}

void PdfPrintJob::send() {
    if (!doc_) throw std::runtime_error("print job not started");
    // Finishing makes cairo write the rest of the PDF into `bytes`; without it the file would be
    // incomplete.
    cairo_surface_finish(doc_->surface.get());
    const std::filesystem::path dir = rt::folderPath(rt::Folder::Documents);
    std::filesystem::path file;
    for (int n = 1; n < 100000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "print_%04d.pdf", n);
        file = dir / name;
        if (!rt::files::existsAt(file)) break;
    }
    // A job without pages writes no file and counts as failed.
    const bool ok = doc_->pages > 0 && rt::files::writeBytesAtomicAt(file, doc_->bytes);
    // Dropped before the throw, so success and failure alike need a new start().
    doc_.reset();
    if (!ok) throw std::runtime_error("the print job could not be written");
    file_ = file;
    rt::log("[PrintJob] printed to " + file.string());
}

bool TestPrintJob::start() {
    calls.push_back("start");
    return supported && startAnswer;
}

void TestPrintJob::addPage(const rt::DisplayObject& object, const rt::Rect& area) {
    // Coordinates are cut to whole numbers for the log: 10.9 is shown as 10.
    calls.push_back("addPage " + object.name + " " + std::to_string(int(area.x)) + " " + std::to_string(int(area.y)) + " " +
                    std::to_string(int(area.width)) + " " + std::to_string(int(area.height)));
    if (failPages) throw std::runtime_error("simulated page failure");
}

void TestPrintJob::send() {
    calls.push_back("send");
    if (failSend) throw std::runtime_error("simulated send failure");
}

}  // namespace extensions
