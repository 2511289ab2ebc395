/*
 * Fills the shared frame with its own pictures and sends the action button's tap to the host
 * bridge.
 */
#include "economy/MyBuyCoin_ShiPin.h"

#include "core/Global.h"
#include "core/MyJniClass.h"

bool MyBuyCoin_ShiPin::init() {
    return initFrame("menu/jinbi_1000.png", "menu/btn_shipinlingqu.png");
}

void MyBuyCoin_ShiPin::onAction() {
    Global::getInstance()->getMyJniClass()->SDKshipin();
}
