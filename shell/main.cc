// Process entry: runs the application until its window closes and returns the run's status.
#include "shell/my_application.h"

int main(int argc, char** argv) {
  MyApplication* application = my_application_new();
  const int status = g_application_run(G_APPLICATION(application), argc, argv);
  g_object_unref(application);
  return status;
}
