// A helper program for the Windows platform tests: holds the action lock on the file named by its
// first argument (printing "taken" or "busy"), then waits for a line on standard input before it
// ends. Copied under a game's program name, it also stands in for a running game.
#include "platform/file_lock.h"

#include <QString>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  std::unique_ptr<quillet::FileLock> lock;
  QByteArray holder;
  QString error;
  const auto attempt = quillet::FileLock::TryTake(QString::fromLocal8Bit(argv[1]),
                                                  "helper holds it", &lock, &holder, &error);
  std::puts(attempt == quillet::FileLock::Attempt::kTaken  ? "taken"
            : attempt == quillet::FileLock::Attempt::kBusy ? "busy"
                                                           : "error");
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
  return 0;
}
