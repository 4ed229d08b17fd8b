#include "frontend/menu_events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The boxes as the menus lay them out: item i from y 90 + 60 i to 149 + 60 i and x 10
// to 149; the idle-speed buttons at y 107 to 139, "-" x 320 to 352, "+" 390 to 422,
// confirm 510 to 582. Each edge is probed one pixel inside and one outside.
TEST(HitBoxes, EveryEdgeOfTheItemsAndTheIdleButtonsOnePixelInAndOut) {
    struct Edge {
        int x, y;
        bool inside;
        const char* where;
    };
    auto edges = [](int left, int top, int right, int bottom) {
        const int mx = (left + right) / 2, my = (top + bottom) / 2;
        return std::vector<Edge>{
            {left, my, true, "left"},     {left - 1, my, false, "left"},
            {right, my, true, "right"},   {right + 1, my, false, "right"},
            {mx, top, true, "top"},       {mx, top - 1, false, "top"},
            {mx, bottom, true, "bottom"}, {mx, bottom + 1, false, "bottom"},
        };
    };
    for (int i = 0; i < 5; ++i)
        for (const Edge& e : edges(10, 90 + 60 * i, 149, 149 + 60 * i)) {
            const int got = menuItemAt(e.x, e.y, 0, 4);
            // Above and below an item lies the next one; the column has no gaps.
            if (e.inside) EXPECT_EQ(got, i) << "item " << i << " " << e.where << " at " << e.x << "," << e.y;
            else EXPECT_NE(got, i) << "item " << i << " " << e.where << " at " << e.x << "," << e.y;
        }
    EXPECT_EQ(menuItemAt(80, 89, 0, 4), -1) << "above the first item";
    EXPECT_EQ(menuItemAt(80, 390, 0, 4), -1) << "below the last item";
    EXPECT_EQ(menuItemAt(80, 280, 0, 2), -1) << "an item beyond the screen's last";

    struct Button {
        IdleButton button;
        int left, right;
    };
    for (Button b : {Button{kIdleMinus, 320, 352}, Button{kIdlePlus, 390, 422}, Button{kIdleConfirm, 510, 582}})
        for (const Edge& e : edges(b.left, 107, b.right, 139))
            EXPECT_EQ(idleButtonAt(e.x, e.y), e.inside ? b.button : kNoIdleButton)
                << "button " << int(b.button) << " " << e.where << " at " << e.x << "," << e.y;
}

TEST(MenuEvents, KeysOfTheMenusAndOfTheIdleSpeedScreen) {
    struct Case {
        KeyCode key;
        MenuEvent menu, idle;
        int idleStep;
    };
    const Case cases[] = {
        {kKeyEnter, MenuEvent::Confirm, MenuEvent::Confirm, 0},
        {kKeyEsc, MenuEvent::Back, MenuEvent::Back, 0},
        {kKeyUp, MenuEvent::Previous, MenuEvent::None, 0},
        {kKeyDown, MenuEvent::Next, MenuEvent::None, 0},
        {kKeyLeft, MenuEvent::None, MenuEvent::Step, -1},
        {kKeyRight, MenuEvent::None, MenuEvent::Step, 1},
        {kKeyF1, MenuEvent::FunctionKey, MenuEvent::None, 0},
        {kKeyF4, MenuEvent::None, MenuEvent::None, 0},
        {kKeyF6, MenuEvent::None, MenuEvent::None, 0},
        {kKeyF10, MenuEvent::FunctionKey, MenuEvent::None, 0},
        {'a', MenuEvent::None, MenuEvent::None, 0},
    };
    for (const Case& c : cases) {
        const MenuInput menu = menuKeyInput(c.key), idle = idleKeyInput(c.key);
        EXPECT_EQ(menu.event, c.menu) << "key " << c.key;
        if (c.menu == MenuEvent::FunctionKey) {
            EXPECT_EQ(menu.value, c.key);
        }
        // Esc is back without a pause; the right button waits after it.
        if (c.menu == MenuEvent::Back) {
            EXPECT_EQ(menu.value, 0);
        }
        EXPECT_EQ(idle.event, c.idle) << "key " << c.key;
        if (c.idle == MenuEvent::Step) {
            EXPECT_EQ(idle.value, c.idleStep) << "key " << c.key;
        }
        EXPECT_EQ(menu.select, -1);
    }
}
