// Popup data and command lists: the consent server's answer, parsed and run by the popup
// engine as at a first start. The first byte chooses what the rest is: a data text (even) or
// a command list run inside the popups of a small fixed data text (odd).
#include "FuzzSupport.h"
#include "privacy/CtrlEU.h"
#include "privacy/elements/TalPopup.h"
#include "runtime/Runtime.h"
#include "runtime/Stage.h"
#include "runtime/Storage.h"

namespace {

std::shared_ptr<privacy::CtrlEU> engine;

constexpr const char* kPopups =
    "popup_group:{ p1:{ ctrl_a:{ onEf:'int_ef=1;' } txt_b:{ text:'a <a onPress=[goto=p2;]>b</a>' } } "
    "p2:{ btn_c:{ text:'OK' onPress:'goto=p1;' } scroll_d:{} agebtns9_e:{} prtask_f:{} } }";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::quietLog();
    rt::setDataRoot(fuzz::scratchFolder());
    rt::Runtime::get().reset();
    engine = privacy::CtrlEU::make(false);
    rt::stage().addChild(engine);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string_view text = fuzz::textOf(data + 1, size - 1);
    engine->dicVal.clear();
    if (data[0] % 2 == 0) {
        engine->parse(text);
    } else {
        engine->parse(kPopups);
        engine->parseCmdList(text);
    }
    // Frame ticks run the onEf lists and free what was removed.
    rt::Runtime::get().stepFrames(2);
    // Whatever happened, the next handling starts afresh.
    fuzz::check(engine->parseCmdList("int_fz=7;"), "a plain list runs after any input");
    fuzz::check(engine->getVal("int_fz").toInt32() == 7, "the store takes a plain value");
    fuzz::check(engine->element("this") == engine->curPopUp.get(), "\"this\" is the container");
    engine->gotoPopup("game");
    return 0;
}
