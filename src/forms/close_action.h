#pragma once

// What closing a form comes to, as its close handler decides it: the form stays open (caNone) or
// closes (caHide).
enum TCloseAction { caNone, caHide };
