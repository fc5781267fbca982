// The apodisation rings of the panel resources against the one table of windows: every ring
// that offers apodisation windows to the transform commands lists, item by item, the labels
// and values of its table in transform_options.h.
#include "transform/transform_options.h"

#include "phasing_test_env.h"

#include "platform/ui/controls.h"
#include "platform/ui/panels.h"

#include "panels/phase.h"
#include "panels/roroziri.h"

#include <gtest/gtest.h>

#include <span>
#include <string>

namespace {

using phasing_test::PhasingWindowTest;

struct RingCase {
    const char* resource;
    int panel;
    int control;
    std::span<const ApodizationRingItem> table;
};

class ApodizationRings : public PhasingWindowTest {};

TEST_F(ApodizationRings, EveryRingListsItsTableItemByItem) {
    const RingCase cases[] = {
        {"roroziri.uir", PROCESS, PROCESS_APODIZE, kChainApodizationRing},
        {"phase.uir", PHASE, PHASE_APOD, kHalfApodizationRing},
        {"phase.uir", PHASE2, PHASE2_APOD, kHalfApodizationRing},
    };
    for (const RingCase& c : cases) {
        SCOPED_TRACE(std::string(c.resource) + " panel " + std::to_string(c.panel));
        const int panel = ui::loadPanel(0, c.resource, c.panel);
        ASSERT_GT(panel, 0);
        int count = 0;
        ASSERT_EQ(ui::getNumListItems(panel, c.control, count), 0);
        ASSERT_EQ(count, static_cast<int>(c.table.size()));
        for (int i = 0; i < count; ++i) {
            const ApodizationRingItem& item = c.table[static_cast<std::size_t>(i)];
            std::string label;
            int value = -1;
            ASSERT_EQ(ui::getLabelFromIndex(panel, c.control, i, label), 0);
            ASSERT_EQ(ui::getValueFromIndex(panel, c.control, i, value), 0);
            EXPECT_EQ(label, item.label) << i;
            EXPECT_EQ(value, item.value) << i;
        }
        ui::discardPanel(panel);
    }
}

TEST(ApodizationTable, EachWindowHasOneValuePerRing) {
    // The chain's ring numbers the windows as the enumeration does; the phasing ring offers no
    // window twice and its values run from 0 in item order, as HalfApod's kinds do.
    for (std::size_t i = 0; i < kChainApodizationRing.size(); ++i) {
        EXPECT_EQ(kChainApodizationRing[i].value, static_cast<int>(i));
        EXPECT_EQ(chainApodizationValue(kChainApodizationRing[i].window), kChainApodizationRing[i].value);
    }
    for (std::size_t i = 0; i < kHalfApodizationRing.size(); ++i) {
        EXPECT_EQ(kHalfApodizationRing[i].value, static_cast<int>(i));
        EXPECT_EQ(halfApodizationValue(kHalfApodizationRing[i].window), kHalfApodizationRing[i].value);
    }
    EXPECT_EQ(halfApodizationValue(Apodization::Kaiser), -1);
}

} // namespace
