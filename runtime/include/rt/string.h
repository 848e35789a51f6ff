// Strings and characters. The DOS build also provides the C names memcpy,
// memset, memmove and memcmp, which the compiler itself calls.
#pragma once
#include <stddef.h>
#include <stdint.h>

namespace rt {

size_t strlen(const char* s);
char* strcpy(char* dst, const char* src);
char* strcat(char* dst, const char* src);
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t n);
int stricmp(const char* a, const char* b);              // ASCII case folded
int strnicmp(const char* a, const char* b, size_t n);
char* strchr(const char* s, int c);
char* strrchr(const char* s, int c);
char* strstr(const char* haystack, const char* needle);
char* strupr(char* s);
// Copies at most size-1 characters and always terminates (size > 0).
// Returns the length of src, so a result >= size means it was cut.
size_t strlcpy(char* dst, const char* src, size_t size);
size_t strlcat(char* dst, const char* src, size_t size);
void* memcpy(void* dst, const void* src, size_t n);
void* memmove(void* dst, const void* src, size_t n);
void* memset(void* dst, int c, size_t n);
int memcmp(const void* a, const void* b, size_t n);

int toupper(int c);
int tolower(int c);
bool isdigit(int c);
bool isspace(int c);
bool isalpha(int c);

} // namespace rt
