// The one place where an engine error that escapes a handler is caught.
//
// The window layer dispatches every control event through RunHandler. An
// EngineError that leaves the handler goes to Vetra::ReportEngineError, which
// tells the user and leaves the window usable; the program does not end.
//
// Handlers run nested (a box change runs the box's handler before SetValue
// returns), and the window layer binds the nested ones through RunHandler as
// well. Only the outermost RunHandler reports: an inner one lets the error
// pass, so the outer handler stops at that point too instead of carrying on
// with a half-finished step.
#ifndef AZLEDIT_EDITOR_HANDLER_GUARD_H_
#define AZLEDIT_EDITOR_HANDLER_GUARD_H_

#include <exception>
#include <string>
#include <utility>

#include "dbengine/engine.h"
#include "editor/controls.h"
#include "editor/vetra.h"

namespace azl {

// Runs handler(); an EngineError escaping the outermost call is reported
// through vetra.ReportEngineError. Other exceptions pass unchanged. Nesting
// is counted by the window state itself (Vetra::HandlerScope).
template <class F>
void RunHandler(Vetra& vetra, F&& handler) {
  const bool outermost = !vetra.InHandler();
  Vetra::HandlerScope scope(vetra);
  if (!outermost) {
    std::forward<F>(handler)();
    return;
  }
  try {
    std::forward<F>(handler)();
  } catch (const EngineError& error) {
    vetra.ReportEngineError(error);
  }
}

// What a window binds each control event to: RunHandler, and around the
// outermost handler alone, any other exception (a fault of ours or of the
// platform) said plainly in `box`, rather than let it cross the platform's
// event dispatch, which cannot carry it. A nested handler lets it pass, as
// RunHandler does an engine error, so the outer one stops there too.
template <class F>
void RunEventHandler(Vetra& vetra, MessageBox& box, F&& handler) {
  if (vetra.InHandler()) {
    RunHandler(vetra, std::forward<F>(handler));
    return;
  }
  try {
    RunHandler(vetra, std::forward<F>(handler));
  } catch (const std::exception& error) {
    box.Show(std::string("Unexpected error: ") + error.what());
  }
}

}  // namespace azl

#endif  // AZLEDIT_EDITOR_HANDLER_GUARD_H_
