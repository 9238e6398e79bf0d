#include "game/ShowCharaSet.h"

#include "game/GlobalConfig.h"

STAGE_REGISTER(ShowCharaSet);

// Binding the view loads nothing: a placement is made while the global configuration itself is
// being read, and asking for it then would load it again from inside its own load.
ShowCharaSet::ShowCharaSet() : _dropItemList(&GlobalConfig::CharaKeys) {}

void ShowCharaSet::FreshItem() {
    _dropItemList = DropItemList(&GlobalConfig::CharaKeys);
}
