#pragma once

class QObject;

// What must be gone while the application object still exists. An object with a thread of its
// own (a network access manager's) that lives as long as the program would otherwise still be
// delivering that thread's events while the application object is being destroyed, and crash.
namespace ApplicationTeardown {

// Deletes the object, newest first with the others, as the application object's destruction
// begins. One deleted before that is skipped.
void deleteBeforeApplicationEnds(QObject *object);

} // namespace ApplicationTeardown
