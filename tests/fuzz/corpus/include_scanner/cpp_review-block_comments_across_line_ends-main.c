#include /* two
lines */ <hidden1.h>
#include <after1.h>
int y; /* open
#include <hidden2.h>
*/ #include <hidden3.h>
#include <after2.h>
#inc/* split */lude <after3.h>
/*****/#include <after4.h>
