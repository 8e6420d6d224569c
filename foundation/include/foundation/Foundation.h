#pragma once

// Everything of Foundation in one include.

#include <foundation/NSArray.h>
#include <foundation/NSDictionary.h>
#include <foundation/NSLog.h>
#include <foundation/NSMutableArray.h>
#include <foundation/NSMutableDictionary.h>
#include <foundation/NSMutableString.h>
#include <foundation/NSNotification.h>
#include <foundation/NSNotificationCenter.h>
#include <foundation/NSNumber.h>
#include <foundation/NSObject.h>
#include <foundation/NSScanner.h>
#include <foundation/NSString.h>
#include <foundation/NSUserDefaults.h>
