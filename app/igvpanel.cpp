#include "app/igvpanel.h"

namespace zq {

IgvPanel g_igvPanel;

}  // namespace zq
