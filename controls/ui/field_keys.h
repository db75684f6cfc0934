// A field's editing keys by the key's place. Ctrl with the key where a Latin keyboard has A, C, V,
// X or Z selects, copies, pastes, cuts or undoes in the field with the keyboard on every layout,
// one without Latin letters too (Russian, Greek, Hebrew), as the shortcuts follow the key's place.
// There the window system hands the key over with the letter of its own script, which no editing
// key of the field matches; the field gets it as the Latin letter of the key's place instead.
#pragma once

class QKeyEvent;
class QWidget;

// The Latin letter key (Qt::Key_A .. Qt::Key_Z) at the place of a key pressed with Ctrl that
// types no Latin letter itself; 0 for any other key.
int LatinLetterAtPlace(const QKeyEvent& k);

// A widget a person types text into or edits a number in.
bool IsEditingField(const QWidget* w);

// Whether the field w takes the key of k (a shortcut override or a press) as one of its own: as it
// comes, or as the Latin letter of its place. The field is asked as the toolkit asks it before a
// shortcut, straight, past every filter of the application.
bool FieldTakesKey(QWidget* w, const QKeyEvent& k);

// Hands such keys to whichever field has the keyboard, in every window of the program; installed
// once, when the control library starts.
void TakeFieldKeysByPlace();
