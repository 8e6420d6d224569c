#pragma once

#include <runtime/Class.h>
#include <runtime/ClassBuilder.h>
#include <runtime/Diagnostics.h>
#include <runtime/Encoding.h>
#include <runtime/Erasure.h>
#include <runtime/MsgSend.h>
#include <runtime/Object.h>
#include <runtime/Ref.h>
#include <runtime/Selector.h>
#include <runtime/WeakRef.h>
