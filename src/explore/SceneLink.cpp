#include "explore/SceneLink.h"
