#pragma once

// A JNI environment and VM made of plain functions, for the failure roads a real VM never takes on
// request: any one call can be told to raise a Java exception. The fake records calls made while an
// exception is pending (a real VM forbids them) and the local references made and deleted.
// The code under test keeps class references and method IDs for the life of the process, so each test
// runs in its own process (as gtest_discover_tests runs them).

#include <jni.h>

#include <cstdarg>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace zorv::aldrith::testing {

class FakeJni {
public:
    // `failingCall` names the call that raises, e.g. "CallObjectMethodV:toString#1" (see Name()).
    explicit FakeJni(std::string failingCall, std::vector<std::string> frames = {"Robot.main(Robot.java:3)"})
        : failingCall_(std::move(failingCall)), frames_(std::move(frames)) {
        Instance() = this;
        std::memset(&functions_, 0, sizeof functions_);
        functions_.ExceptionCheck = [](JNIEnv*) -> jboolean { return Instance()->pending_; };
        functions_.ExceptionClear = [](JNIEnv*) { Instance()->pending_ = false; };
        functions_.FindClass = [](JNIEnv*, const char* name) -> jclass {
            return static_cast<jclass>(Instance()->MakeLocal(std::string("FindClass:") + name));
        };
        functions_.NewGlobalRef = [](JNIEnv*, jobject ref) -> jobject { return Instance()->MakeGlobal(ref); };
        functions_.DeleteGlobalRef = [](JNIEnv*, jobject ref) { Instance()->globals_.erase(ref); };
        functions_.DeleteLocalRef = [](JNIEnv*, jobject ref) { Instance()->DeleteLocal(ref); };
        functions_.GetMethodID = [](JNIEnv*, jclass, const char* name, const char*) -> jmethodID {
            FakeJni& f = *Instance();
            if (f.Raises(std::string("GetMethodID:") + name)) return nullptr;
            return reinterpret_cast<jmethodID>(const_cast<char*>(Intern(name)));
        };
        functions_.NewObjectV = [](JNIEnv*, jclass, jmethodID, va_list) -> jobject {
            return Instance()->MakeLocal("NewObjectV");
        };
        functions_.CallObjectMethodV = [](JNIEnv*, jobject target, jmethodID method, va_list) -> jobject {
            FakeJni& f = *Instance();
            const std::string name = reinterpret_cast<const char*>(method);
            if (name == "toString") {
                const std::string index = f.IndexOf(target);
                return f.MakeLocal("CallObjectMethodV:toString#" + index, f.TextOf(target), index);
            }
            return f.MakeLocal("CallObjectMethodV:" + name);
        };
        functions_.GetArrayLength = [](JNIEnv*, jarray) -> jsize {
            Instance()->NoteCall();
            return static_cast<jsize>(Instance()->frames_.size());
        };
        functions_.GetObjectArrayElement = [](JNIEnv*, jobjectArray, jsize i) -> jobject {
            FakeJni& f = *Instance();
            return f.MakeLocal("GetObjectArrayElement#" + std::to_string(i), f.frames_.at(static_cast<size_t>(i)),
                               std::to_string(i));
        };
        functions_.GetStringUTFChars = [](JNIEnv*, jstring text, jboolean*) -> const char* {
            FakeJni& f = *Instance();
            if (f.Raises("GetStringUTFChars#" + f.IndexOf(text))) return nullptr;
            ++f.heldChars_;
            return f.texts_.at(text).c_str();
        };
        functions_.ReleaseStringUTFChars = [](JNIEnv*, jstring, const char*) { --Instance()->heldChars_; };
        env_.functions = &functions_;

        invoke_.GetEnv = [](JavaVM*, void** env, jint version) -> jint {
            FakeJni& f = *Instance();
            if (version != JNI_VERSION_1_6 || f.failingCall_ == "GetEnv") return JNI_EVERSION;
            *env = &f.env_;
            return JNI_OK;
        };
        vm_.functions = &invoke_;
    }
    ~FakeJni() { Instance() = nullptr; }
    FakeJni(const FakeJni&) = delete;
    FakeJni& operator=(const FakeJni&) = delete;

    JNIEnv* env() { return &env_; }
    JavaVM* vm() { return &vm_; }
    bool pending() const { return pending_; }
    int callsWhilePending() const { return callsWhilePending_; }
    size_t liveLocals() const { return locals_.size(); }
    size_t liveGlobals() const { return globals_.size(); }
    int heldChars() const { return heldChars_; }
    int badDeletes() const { return badDeletes_; }
    const std::vector<std::string>& calls() const { return calls_; }

private:
    static FakeJni*& Instance() {
        static FakeJni* instance = nullptr;
        return instance;
    }

    void NoteCall() {
        if (pending_) ++callsWhilePending_;
    }

    // Records a call by name; true (and an exception pending) when it is the failing one.
    bool Raises(const std::string& name) {
        NoteCall();
        calls_.push_back(name);
        if (name != failingCall_) return false;
        pending_ = true;
        return true;
    }

    jobject MakeLocal(const std::string& name, const std::string& text = "", const std::string& index = "") {
        if (Raises(name)) return nullptr;
        jobject ref = NewRef();
        locals_.insert(ref);
        texts_[ref] = text;
        indices_[ref] = index;
        return ref;
    }
    jobject MakeGlobal(jobject ref) {
        NoteCall();
        jobject global = NewRef();
        globals_.insert(global);
        texts_[global] = texts_[ref];
        return global;
    }
    void DeleteLocal(jobject ref) {
        if (locals_.erase(ref) == 0) ++badDeletes_;
    }
    jobject NewRef() {
        refs_.push_back(std::make_unique<char>());
        return reinterpret_cast<jobject>(refs_.back().get());
    }
    // Method IDs are names; the code under test caches them for the life of the process.
    static const char* Intern(const std::string& s) {
        static auto* const names = new std::set<std::string>();
        return names->insert(s).first->c_str();
    }
    std::string TextOf(jobject ref) { return texts_[ref]; }
    std::string IndexOf(jobject ref) { return indices_[ref]; }

    std::string failingCall_;
    std::vector<std::string> frames_;
    JNINativeInterface_ functions_{};
    JNIEnv env_{};
    JNIInvokeInterface_ invoke_{};
    JavaVM vm_{};
    bool pending_ = false;
    int callsWhilePending_ = 0;
    int heldChars_ = 0;
    int badDeletes_ = 0;
    std::set<jobject> locals_;
    std::set<jobject> globals_;
    std::map<jobject, std::string> texts_;
    std::map<jobject, std::string> indices_;
    std::vector<std::unique_ptr<char>> refs_;
    std::vector<std::string> calls_;
};

}  // namespace zorv::aldrith::testing
