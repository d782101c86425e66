/*
 * Defines the process's one ViewState, starting from its member defaults.
 */
#include "view/ViewState.h"

ViewState View;
