/*
 * Gives both buttons the same plain close handler, with no report.
 */
#include "popups/ReceicedPlayInvitePopup.h"

namespace orvo::popups {

void ReceicedPlayInvitePopup::init(const TableRef& params) {
    PopupBase::init(params);
    wire("closeBtn", closer());
    wire("playBtn", closer());
}

}  // namespace orvo::popups
