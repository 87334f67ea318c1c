// Showing and hiding the whole application (its window and its main form), and
// bringing another copy of the program forward.
#pragma once

class TApplication;

// Shows the application window in its normal state, then the main form.
void abfShowApplication(TApplication& App);
// Hides the application window when it is shown, then the main form.
void abfHideApplication(TApplication& App);
// Finds another copy's application window (same class and title, not this process's)
// and restores it when minimised, else brings it to the foreground.
void abfActivatePrevious(TApplication& App);
