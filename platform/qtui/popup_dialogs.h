// The model's popups as Qt dialogs, run on the user-interface thread.
//
// Message (OK), confirm (Yes 1 / No 0), prompt (a line of at most the
// request's length; Cancel gives UIE_CANCELLED), file selection (the confirm
// button labelled OK, Save, Select or Load; status 1 for an existing file,
// 2 for a new name, 0 when cancelled), several files, a folder, the graph
// popup (the points in a graph until the user closes it) and popup menus at
// a position of a panel.
#pragma once

#include "platform/ui/model.h"
#include "platform/ui/popups.h"

#include <QWidget>

#include <vector>

namespace qtui {

class View;

class QtPopups : public ui::PopupBackend {
public:
    explicit QtPopups(View& view) : view_(view) {}
    ui::PopupAnswer answer(const ui::PopupRequest& request) override;

private:
    View& view_;
};

// A widget that shows a fixed graph (the graph popup's); also usable alone.
class StaticGraph : public QWidget {
public:
    StaticGraph(const std::vector<double>& x, const std::vector<double>& y, QWidget* parent);
    const ui::GraphData& graph() const { return graph_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ui::GraphData graph_;
};

} // namespace qtui
