/*
 * Starts a share on a press and follows its progress by asking for the state in each frame,
 * rewriting the label only when that state changes.
 */
#include "flow/share_run.h"

void ShareRun::Share() { ek::share_run(world()); }

void ShareRun::on_frame() {
    const ek::ShareState now = ek::share_state(world());
    // `shown` begins as ready, so without `labelled` a first frame that finds ready would return
    // here and leave the label's own text standing.
    if (labelled && now == shown) return;
    labelled = true;
    shown = now;
    switch (now) {
    case ek::ShareState::ready: label->set_text("Share this run"); break;
    case ek::ShareState::working: label->set_text("Making its link..."); break;
    case ek::ShareState::shared: label->set_text("Shared"); break;
    case ek::ShareState::copied: label->set_text("Link copied"); break;
    case ek::ShareState::failed: label->set_text("Not shared: again?"); break;
    case ek::ShareState::too_long: label->set_text("Too long to share"); break;
    }
}

void ShareRun::describe(ek::Describe<ShareRun>& d) {
    d.about("Share this run: sends the run so far as a link (the share sheet, else the clipboard)")
        .field(EK_MEMBER(label))
        .help("the button's label, which says how the last share went")
        .method(EK_MEMBER(Share));
}
