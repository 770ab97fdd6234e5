// Internals of the file calls that their tests reach.
#pragma once

bool osWildcardMatch(const char *pattern, const char *name);
