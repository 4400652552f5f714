/*
 * Pairs each run state with its Turkish caption and a colour read from the theme at every call,
 * with Failed taking the final return.
 */
#include "ui/run_state.h"

#include "ui/theme.h"

namespace tirven::ui {

StateLook look(RunState state) {
    switch (state) {
    case RunState::Loading: return {QStringLiteral("Model yükleniyor…"), C()["warn"]};
    case RunState::Ready: return {QStringLiteral("Hazır"), C()["accent2"]};
    case RunState::Running: return {QStringLiteral("Çeviri çalışıyor"), C()["ok"]};
    case RunState::Failed: break;
    }
    return {QStringLiteral("Hata"), C()["err"]};
}

}  // namespace tirven::ui
