// Starts or stops the MariaDB server of one test program for CTest:
//   mariadb_fixture start <folder> | stop <folder>
#include <iostream>

#include "support/mariadb_server.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: mariadb_fixture start|stop <folder>\n";
    return 2;
  }
  const std::string cmd = argv[1];
  try {
    if (cmd == "start") {
      qvtest::MariaDb db = qvtest::start_mariadb(argv[2]);
      std::cout << "MariaDB on 127.0.0.1:" << db.port << " in " << db.dir << "\n";
    } else if (cmd == "stop") {
      qvtest::stop_mariadb(argv[2]);
    } else {
      std::cerr << "unknown command " << cmd << "\n";
      return 2;
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 1;
  }
  return 0;
}
