/*
 * Holds the fixed guide texts and picks a scenario by identity or by module name. Scenarios are
 * assembled from contactEntry and step, and each lives in a function-local static: the first call
 * builds it, later calls return the same object. The references handed out therefore need no owner
 * and can be compared or kept while the process runs. Both lookup functions end in a default, so a
 * caller gets a scenario for any text.
 */
#include "models/onboarding_scenarios.h"

#include <QSet>

namespace {

// The person-entry step opens every identity scenario; the guide host supplies its texts.
OnboardingStep contactEntry()
{
    // Tab 1 is People. The person check means this step waits for a person, and its kind tells the
    // host to treat it apart from normal steps.
    return OnboardingStep{.targetId = QString(),
                          .tab = 1,
                          .title = QString(),
                          .body = QString(),
                          .check = OnboardingCheck::person,
                          .kind = OnboardingStepKind::contactEntry};
}

// The texts are narrow literals with Chinese characters, so they are decoded as UTF-8. An empty
// target is allowed and means there is no control to spotlight.
OnboardingStep step(int tab, const char *target, const char *title, const char *body, OnboardingCheck check)
{
    return OnboardingStep{.targetId = QString::fromUtf8(target),
                          .tab = tab,
                          .title = QString::fromUtf8(title),
                          .body = QString::fromUtf8(body),
                          .check = check,
                          .kind = OnboardingStepKind::normal};
}

}  // namespace

const OnboardingScenario &businessScenario()
{
    // The steps move through People, Today, Money and back to People. The last has no target and
    // no check, so nothing has to be created to complete it. The closing false marks an identity
    // scenario, not a module tour.
    static const OnboardingScenario scenario{
        QStringLiteral("跟进一位客户"),
        {contactEntry(),
         step(0, "task.add", "设置跟进提醒", "新建任务「本周回访」，设一个提醒时间。", OnboardingCheck::task),
         step(2, "transaction.add", "记一笔招待费", "记一笔餐饮支出，关联这位客户。", OnboardingCheck::transaction),
         step(1, "", "看关系活跃度", "点开客户档案：多久没联系一眼可见。", OnboardingCheck::none)},
        false};
    return scenario;
}

const OnboardingScenario &officeScenario()
{
    // Same pattern as the business scenario, but the closing step returns to tab 0, Today, because
    // its text is about the day's tasks and not a person's record.
    static const OnboardingScenario scenario{
        QStringLiteral("理清一周的活"),
        {contactEntry(), step(0, "task.add", "排出优先级", "在四象限新建任务，设截止与提醒。", OnboardingCheck::task),
         step(2, "transaction.add", "记一笔支出", "记录报销、通勤或餐费，按月看结构。", OnboardingCheck::transaction),
         step(0, "", "看今日全貌", "回到「今日」，四象限一屏看清轻重缓急。", OnboardingCheck::none)},
        false};
    return scenario;
}

const OnboardingScenario &familyScenario()
{
    // Keeps the same targets and checks as the business scenario and differs in its texts, so a
    // change to a target id such as "task.add" has to be made in each scenario that names it.
    static const OnboardingScenario scenario{
        QStringLiteral("记好人情账"),
        {contactEntry(),
         step(0, "task.add", "设一个纪念日提醒", "新建任务，选公历/农历重复，到期自动提醒。", OnboardingCheck::task),
         step(2, "transaction.add", "记一笔随礼", "记一笔往来 / 份子钱，关联这位亲友。", OnboardingCheck::transaction),
         step(1, "", "看往来平衡", "点开档案：谁给我、我该回多少，一清二楚。", OnboardingCheck::none)},
        false};
    return scenario;
}

const OnboardingScenario &genericScenario()
{
    // Also the fallback of scenarioFor, so its texts must suit a user about whom nothing is known.
    static const OnboardingScenario scenario{
        QStringLiteral("搭好你的地基"),
        {contactEntry(),
         step(0, "task.add", "添加一个任务", "点「重要且紧急」新建任务，写下待办和时间。", OnboardingCheck::task),
         step(2, "transaction.add", "记第一笔账", "点右下角「+」记一笔收支，可关联联系人。",
              OnboardingCheck::transaction),
         step(1, "", "回看人脉档案", "点开一位联系人：往来、承诺与日子一屏尽览。", OnboardingCheck::none)},
        false};
    return scenario;
}

const OnboardingScenario &scenarioFor(const QString &identity)
{
    // Six identities share the business walk. The comparison is exact and case-sensitive: "sales"
    // is found, while "Sales" or an empty text falls through to the generic scenario.
    static const QSet<QString> business{QStringLiteral("business"),     QStringLiteral("sales"),
                                        QStringLiteral("entrepreneur"), QStringLiteral("professional"),
                                        QStringLiteral("lawyer"),       QStringLiteral("freelancer")};
    if (business.contains(identity))
        return businessScenario();
    if (identity == QLatin1String("office"))
        return officeScenario();
    if (identity == QLatin1String("family"))
        return familyScenario();
    return genericScenario();
}

const OnboardingScenario &personModuleScenario()
{
    // The one module tour that opens with the person-entry step; the profile and network steps
    // after it have something to show once a person exists. The closing true marks it as a module
    // tour.
    static const OnboardingScenario scenario{
        QStringLiteral("人脉：把关系管起来"),
        {contactEntry(),
         step(1, "person.profile.money", "点开一个人的档案", "在列表点任意联系人 → 这里看他和你的往来（应收 / 应付）。",
              OnboardingCheck::none),
         step(1, "person.network", "看看你的人脉网", "回到人脉页，点右上方「图谱」图标，看你和谁最近、谁和谁相连。",
              OnboardingCheck::none)},
        true};
    return scenario;
}

const OnboardingScenario &taskModuleScenario()
{
    // The first step waits for a task; the two after it point at controls and ask for nothing.
    static const OnboardingScenario scenario{
        QStringLiteral("日程：任务与提醒"),
        {step(0, "task.add", "新建一个任务", "点「重要且紧急」象限卡的「+」，写下待办、时间与提醒。",
              OnboardingCheck::task),
         step(0, "today.ai", "让 AI 帮你总结", "点顶部 ✨，一键看今日重点与建议。", OnboardingCheck::none),
         step(0, "today.pomodoro", "番茄钟专注", "点右下角 🍅，选一个任务开始专注计时。", OnboardingCheck::none)},
        true};
    return scenario;
}

const OnboardingScenario &transactionModuleScenario()
{
    // As in the task tour, the first step alone carries a check, here a transaction. All three
    // stay on tab 2, Money.
    static const OnboardingScenario scenario{
        QStringLiteral("记账：钱和人都记清"),
        {step(2, "transaction.add", "记第一笔账", "点右下角「+」记一笔收支；可一句话输入，如「请张三吃饭300」。",
              OnboardingCheck::transaction),
         step(2, "transaction.stats", "看收支统计", "点顶部柱状图，按月看你的收支结构与趋势。", OnboardingCheck::none),
         step(2, "transaction.accounts", "看账户明细", "点顶部钱包，管理现金/银行卡/往来账户与实时余额。",
              OnboardingCheck::none)},
        true};
    return scenario;
}

const OnboardingScenario &moduleScenarioFor(const QString &moduleId)
{
    if (moduleId == QLatin1String("transaction"))
        return transactionModuleScenario();
    if (moduleId == QLatin1String("task"))
        return taskModuleScenario();
    // Reached for any other text, an empty or misspelt one included, so a new module needs its own
    // branch above or it shows the people tour.
    return personModuleScenario();
}
