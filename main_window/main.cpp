// Velmora: start-up. Builds the application object and the main window, runs
// the event loop and returns 0 on every path.
#include <string>

#include "application.h"
#include "solver/errors.h"
#include "solver/float_env.h"
#include "tform1.h"

int main(int argc, char** argv) {
  UseExtendedPrecision();
  TApplication app(argc, argv);
  try {
    Form1 = new TForm1;
    Form1->show();
    app.exec();
  } catch (const Exception& e) {
    TApplication::ShowException(WithFullStop(e.Message()));
  } catch (...) {
    // Anything else stands in as an error with an empty message.
    TApplication::ShowException(std::string());
  }
  delete Form1;
  return 0;
}
