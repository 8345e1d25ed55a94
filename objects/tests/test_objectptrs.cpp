#include "objects/objectptrs.h"
#include "objects/partyrelations.h"

#include <gtest/gtest.h>

#include <vector>

using namespace zq;

namespace {

struct Objects {
    std::vector<_OBJECT> records;
    explicit Objects(int n) : records(size_t(n))
    {
        for (int i = 0; i < n; ++i)
            records[size_t(i)].sObjNr = int16_t(i);
    }
    _OBJECT* operator[](int i) { return &records[size_t(i)]; }
};

std::vector<int16_t> members(const _OBJECTPTRS* list)
{
    std::vector<int16_t> out;
    const _OBJECTPTRITEM* prev = nullptr;
    for (const _OBJECTPTRITEM* item = *list->head; item; item = item->next) {
        EXPECT_EQ(item->pPrev, prev);
        EXPECT_EQ(list->nodes[item->object->sObjNr], item);
        out.push_back(item->object->sObjNr);
        prev = item;
    }
    EXPECT_EQ(*list->tail, prev);
    EXPECT_EQ(int32_t(out.size()), list->lObjectCnt);
    return out;
}

int backLinkCount(const _OBJECT* object, const _OBJECTPTRS* list)
{
    int n = 0;
    for (const _OBJECTPTRSLINK* link = object->backLinks; link; link = link->next)
        n += link->list == list;
    return n;
}

TEST(ObjectPtrs, AddIsOncePerObjectAndKeepsOrder)
{
    Objects objs(10);
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    EXPECT_NE(addToObjectPtrs(objs[3], list), nullptr);
    EXPECT_EQ(addToObjectPtrs(objs[3], list), nullptr);
    addToObjectPtrs(objs[7], list);
    addToObjectPtrs(objs[1], list);
    EXPECT_EQ(addToObjectPtrs(nullptr, list), nullptr);
    EXPECT_EQ(members(list), (std::vector<int16_t>{3, 7, 1}));
    EXPECT_EQ(backLinkCount(objs[3], list), 1);
    EXPECT_EQ(getFirstObjectPtr(list), objs[3]);

    removeFromObjectPtrs(list, objs[7]);  // middle
    removeFromObjectPtrs(list, objs[5]);  // not a member: nothing happens
    EXPECT_EQ(members(list), (std::vector<int16_t>{3, 1}));
    EXPECT_EQ(backLinkCount(objs[7], list), 0);
    removeFromObjectPtrs(list, objs[3]);  // head
    removeFromObjectPtrs(list, objs[1]);  // tail, the last one
    EXPECT_EQ(members(list), (std::vector<int16_t>{}));
    EXPECT_EQ(getFirstObjectPtr(list), nullptr);

    // Without bit 0 the empty list stays usable.
    addToObjectPtrs(objs[2], list);
    EXPECT_EQ(members(list), (std::vector<int16_t>{2}));
    freeObjectPtrs(list);
    EXPECT_EQ(objs[2]->backLinks, nullptr);
}

TEST(ObjectPtrs, ListWithBitZeroFreesItselfWhenEmptied)
{
    // Leaks or double frees show up under the address sanitizer.
    Objects objs(3);
    _OBJECTPTRS* list = createObjectPtrs(true, 0);
    addToObjectPtrs(objs[0], list);
    addToObjectPtrs(objs[1], list);
    removeFromObjectPtrs(list, objs[0]);
    removeFromObjectPtrs(list, objs[1]);  // frees the list
    EXPECT_EQ(objs[0]->backLinks, nullptr);
    EXPECT_EQ(objs[1]->backLinks, nullptr);

    _OBJECTPTRS* torn = createObjectPtrs(true, 0);
    addToObjectPtrs(objs[2], torn);
    addToObjectPtrs(objs[1], torn);
    freeObjectPtrs(torn);  // the last removal frees it
    EXPECT_EQ(objs[2]->backLinks, nullptr);

    freeObjectPtrs(createObjectPtrs(true, 0));  // an empty self-freeing list is freed too
}

TEST(ObjectPtrs, BackLinksFollowEveryList)
{
    Objects objs(2);
    _OBJECTPTRS* a = createObjectPtrs(false, 0);
    _OBJECTPTRS* b = createObjectPtrs(false, 0);
    _OBJECTPTRS* quiet = createObjectPtrs(false, kObjectPtrsNoBackLinks);
    addToObjectPtrs(objs[0], a);
    addToObjectPtrs(objs[0], quiet);
    addToObjectPtrs(objs[0], b);
    EXPECT_EQ(objs[0]->backLinks->list, a);
    EXPECT_EQ(objs[0]->backLinks->next->list, b);
    EXPECT_EQ(objs[0]->backLinks->next->next, nullptr);

    removeFromObjectPtrs(a, objs[0]);
    EXPECT_EQ(objs[0]->backLinks->list, b);
    EXPECT_FALSE(removeObjectPtrsBackLink(objs[0], a));
    EXPECT_EQ(quiet->lObjectCnt, 1);

    freeObjectPtrs(a);
    freeObjectPtrs(b);
    freeObjectPtrs(quiet);
    EXPECT_EQ(objs[0]->backLinks, nullptr);
}

TEST(ObjectPtrs, ObjectNumbersOutsideTheTableAreRefused)
{
    _OBJECT stray;
    stray.sObjNr = -4;
    _OBJECTPTRS* list = createObjectPtrs(false, 0);
    EXPECT_EQ(addToObjectPtrs(&stray, list), nullptr);
    removeFromObjectPtrs(list, &stray);
    EXPECT_EQ(list->lObjectCnt, 0);
    EXPECT_EQ(stray.backLinks, nullptr);
    freeObjectPtrs(list);
}

TEST(ObjectPtrs, ClearIndexEmptiesAPooledList)
{
    _OBJECTPTRITEM* nodes[16];
    _OBJECTPTRITEM* head = reinterpret_cast<_OBJECTPTRITEM*>(0x10);
    _OBJECTPTRITEM* tail = head;
    for (auto& n : nodes)
        n = head;
    _OBJECTPTRS pooled;
    pooled.head = &head;
    pooled.tail = &tail;
    pooled.nodes = nodes;
    pooled.lObjectCnt = 5;
    clearObjectPtrsIndex(&pooled, 10);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(tail, nullptr);
    EXPECT_EQ(pooled.lObjectCnt, 0);
    EXPECT_EQ(nodes[9], nullptr);
    EXPECT_NE(nodes[10], nullptr);
}

TEST(PartyRelations, ResetAndHostility)
{
    CPartyRelations relations;
    EXPECT_EQ(relations.get(3, 3), CPartyRelations::kSelf);
    EXPECT_EQ(relations.get(3, 4), CPartyRelations::kNeutral);
    relations.set(9, 1, 0);  // outside: ignored
    EXPECT_EQ(relations.get(9, 1), CPartyRelations::kNeutral);

    g_partyRelations.reset();
    g_partyRelations.set(2, 5, 32);
    g_partyRelations.set(5, 2, 32);
    EXPECT_TRUE(isPartyHostile(2, 5));
    EXPECT_FALSE(isPartyHostile(5, 2));
    EXPECT_TRUE(isPartyHostileEitherWay(5, 2));
    g_partyRelations.set(0, 4, 0);
    EXPECT_FALSE(isPartyHostile(0, 4));
    g_partyRelations.reset();
}

}  // namespace
