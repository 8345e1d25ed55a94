#include "gui/contentfactory.h"

namespace zq {

namespace {

ContentFactory g_contentFactory = nullptr;

}  // namespace

void setContentFactory(ContentFactory factory)
{
    g_contentFactory = factory;
}

ContentFactory getContentFactory()
{
    return g_contentFactory;
}

_content* _content_bm::create()
{
    return nullptr;
}

}  // namespace zq
