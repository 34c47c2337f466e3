/* #include <hidden1.h> */
// #include <hidden2.h>
int x; // #include <hidden3.h>
/* seen */ #include <one.h>
# include <two.h>
#include<three.h>
#includes <hidden4.h>
#pragma once
#include <hidden5.h
#include <four.h> // trailing comment
#include <my file.h>
#include "sub\part.h"
#include <five.h>
