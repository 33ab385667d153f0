#pragma once
// Every test program runs in a user and a mount namespace of its own, entered
// by the shared test main before anything starts a thread. The user namespace
// maps the user to itself (geteuid() is unchanged), so the program may mount
// (a small disk, a read-only folder) whether it was started by root or by a
// user, and the mounts go away with the program and its children, which see
// them too. Permissions bite for root as for anyone: overriding them is
// dropped from the program's capabilities and from those its children get.
#include <QString>

namespace testnamespaces {

// Enters the namespaces; called once, first thing in main.
void enter();

// True once the program has mounts of its own; where it could not get them,
// unavailableReason() says why.
bool privateMounts();
QString unavailableReason();

// True where file permissions stop this program: for a user always, for root
// once its overriding capabilities are dropped.
bool permissionsBite();

}  // namespace testnamespaces
