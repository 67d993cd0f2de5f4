// The harness itself: lookups, input through the window, dumps and pictures, on stock widgets.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui_test.h"

namespace olvik::ui_test {
namespace {

class Harness : public UiTest {};

TEST_F(Harness, AMissingElementListsTheIdsPresent) {
    auto* layout = new QVBoxLayout(&window());
    auto* ok = new QPushButton("OK");
    ok->setObjectName("ok");
    auto* name = new QLineEdit;
    name->setObjectName("name-field");
    layout->addWidget(ok);
    layout->addWidget(name);
    show();
    Result<QWidget*> found = element("save");
    ASSERT_FALSE(found.ok());
    // The ids come in alphabetical order, not in the order added, and the window itself is among
    // them.
    EXPECT_EQ(found.error(), "no element \"save\"; ids: name-field, ok, window");
    // The lookup returns the very widget, not just some widget of that name.
    EXPECT_EQ(element("ok").value(), ok);
}

}  // namespace
}  // namespace olvik::ui_test

namespace olvik::ui_test {
namespace {

TEST_F(Harness, AWheelTurnNobodyTakesGoesOnToTheParent) {
    auto* layout = new QVBoxLayout(&window());
    auto* scroller = new QScrollArea;
    // Eighty lines make the label taller than the scroll area, so there is something to scroll.
    auto* content = new QLabel(QString("Line\n").repeated(80));
    content->setObjectName("content");
    scroller->setWidget(content);
    layout->addWidget(scroller);
    show();
    // -120 is one notch towards the user. QLabel ignores wheel events, so the scroll bar moves
    // only if the harness lets the event travel up to the scroll area.
    wheel(content, QPoint(0, -120));
    EXPECT_GT(scroller->verticalScrollBar()->value(), 0);
}

}  // namespace
}  // namespace olvik::ui_test
