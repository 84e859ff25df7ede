#pragma once
// "Share this run": sends the run so far as a link (the phone's share sheet, else the
// clipboard) and says on its label how that went.
#include "platform/behaviour.h"
#include "platform/share.h"
#include "platform/ui.h"

class ShareRun : public ek::Behaviour {
    EK_TYPE(ShareRun);
    ek::Ref<ek::UiText> label;

    void Share();
    void on_frame() override;

private:
    ek::ShareState shown = ek::ShareState::ready;
    bool labelled = false;
};
