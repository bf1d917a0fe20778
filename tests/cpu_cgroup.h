// A cgroup with a CPU quota, made in cgroup v1's cpu controller beneath this
// process's own cgroup where the controller is mounted at /sys/fs/cgroup/cpu
// and this process may make one there (as root), and removed when the object
// goes: the processes that joined it must have left it or ended by then.
#ifndef LEADGRAB_CPU_CGROUP_H
#define LEADGRAB_CPU_CGROUP_H

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

class CpuCgroup {
public:
    // `quota_us` of CPU time in each `period_us`; `name` is made unique by this process's id.
    CpuCgroup(const std::string &name, long quota_us, long period_us)
    {
        std::ifstream cgroups("/proc/self/cgroup");
        std::string line, own;
        // id:controllers:cgroup, the cpu controller alone or with others ("cpu,cpuacct")
        while (std::getline(cgroups, line)) {
            size_t first = line.find(':'), second = line.find(':', first + 1);
            if (second == std::string::npos)
                continue;
            std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",", cgroup = line.substr(second + 1);
            if (controllers.find(",cpu,") != std::string::npos)
                own = "/sys/fs/cgroup/cpu" + (cgroup == "/" ? "" : cgroup);
        }
        if (own.empty()) {
            why_not_ = "this process is in no cgroup of cgroup v1's cpu controller (cgroup v2 alone, or none)";
            return;
        }
        if (access((own + "/cgroup.procs").c_str(), W_OK) != 0) {
            why_not_ = "no cgroup of the cpu controller to make one in at " + own + " (not root, or mounted elsewhere)";
            return;
        }
        std::string folder = own + "/" + name + "-" + std::to_string(getpid());
        if (mkdir(folder.c_str(), 0755) != 0) {
            why_not_ = "cannot make " + folder;
            return;
        }
        folder_ = folder;
        parent_ = own;
        if (!put(folder_ + "/cpu.cfs_period_us", period_us) || !put(folder_ + "/cpu.cfs_quota_us", quota_us))
            why_not_ = "cannot set the quota of " + folder_;
    }
    ~CpuCgroup()
    {
        if (joined_)
            leave();
        if (!folder_.empty())
            rmdir(folder_.c_str());
    }
    CpuCgroup(const CpuCgroup &) = delete;
    CpuCgroup &operator=(const CpuCgroup &) = delete;

    // Empty when the cgroup is made, with its quota; else why not.
    const std::string &why_not() const { return why_not_; }

    // The file through which a process joins it: its id written there.
    std::string procs() const { return folder_ + "/cgroup.procs"; }

    // Moves this process, all its threads, into the cgroup, or back into the one it was in.
    bool join() { return joined_ = put(procs(), getpid()); }
    bool leave()
    {
        joined_ = !put(parent_ + "/cgroup.procs", getpid());
        return !joined_;
    }

private:
    static bool put(const std::string &file, long value)
    {
        std::ofstream out(file);
        out << value << "\n";
        return (bool)out.flush();
    }

    std::string folder_, parent_, why_not_;
    bool joined_ = false;
};

#endif
