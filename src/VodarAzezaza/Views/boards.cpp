/*
 * Maps each mode to a new board widget parented to `parent`. The week and month boards read the
 * app model; the notes board reads only the notes model.
 */
#include "boards.h"

#include "monthview.h"
#include "notesview.h"
#include "weekview.h"

namespace Boards {

QWidget* make(Mode mode, AppModel& model, NotesModel& notes, QWidget* parent)
{
    switch (mode) {
    case Mode::Week:
        return new WeekView(model, parent);
    case Mode::Month:
        return new MonthView(model, parent);
    case Mode::Notes:
        return new NotesView(notes, parent);
    }
    // A mode value outside the enum still gets a week board rather than a null pointer.
    return new WeekView(model, parent);
}

} // namespace Boards
