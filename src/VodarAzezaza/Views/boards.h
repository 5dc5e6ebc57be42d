#pragma once
// The board of each mode, as the main window's board area shows it and the off-screen
// renderer draws it. One place says which view each mode has, so the area and the
// renderer never disagree about what exists.
//
// API
//   QWidget* board = Boards::make(Mode::Week, model, model.notes(), parent);

#include "appmodeltypes.h"

class AppModel;
class NotesModel;
class QWidget;

namespace Boards {

// The view of `mode`: the week board or the month board over `model`, or the notes
// screen over `notes`, the model's notes.
QWidget* make(Mode mode, AppModel& model, NotesModel& notes, QWidget* parent);

} // namespace Boards
