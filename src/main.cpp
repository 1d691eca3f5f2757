#include <cstdio>

int main(int argc, char** argv) {
  std::fputs("usage: quillmark            run the language server on stdin/stdout\n"
             "       quillmark <file>     check one script file\n",
             stdout);
  return 0;
}
