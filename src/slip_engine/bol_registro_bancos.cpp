#include "bol_registro_bancos.h"

#include "BolCob001.h"
#include "BolCob004.h"
#include "BolCob021.h"
#include "BolCob033.h"
#include "BolCob094.h"
#include "BolCob104.h"
#include "BolCob212.h"
#include "BolCob224.h"
#include "BolCob237.h"
#include "BolCob246.h"
#include "BolCob275.h"
#include "BolCob329.h"
#include "BolCob341.h"
#include "BolCob347.h"
#include "BolCob356.h"
#include "BolCob399.h"
#include "BolCob409.h"
#include "BolCob422.h"
#include "BolCob453.h"
#include "BolCob457.h"
#include "BolCob479.h"
#include "BolCob604.h"
#include "BolCob643.h"
#include "BolCob653.h"
#include "BolCob707.h"
#include "BolCob745.h"
#include "BolCob748.h"
#include "BolCob756.h"
#include "bol_rotinas.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace slip {

namespace {

struct Registro
{
    std::shared_mutex trava;
    // A node-based map: the classes handed out keep their address when the table grows.
    std::unordered_map<QString, BankClass> classes;

    Registro()
    {
        for (const BankClass& classe :
             {TBolBanco001::Classe(), TBolBanco004::Classe(), TBolBanco021::Classe(), TBolBanco033::Classe(),
              TBolBanco094::Classe(), TBolBanco104::Classe(), TBolBanco212::Classe(), TBolBanco224::Classe(),
              TBolBanco237::Classe(), TBolBanco246::Classe(), TBolBanco275::Classe(), TBolBanco329::Classe(),
              TBolBanco341::Classe(), TBolBanco347::Classe(), TBolBanco356::Classe(), TBolBanco399::Classe(),
              TBolBanco409::Classe(), TBolBanco422::Classe(), TBolBanco453::Classe(), TBolBanco457::Classe(),
              TBolBanco479::Classe(), TBolBanco604::Classe(), TBolBanco643::Classe(), TBolBanco653::Classe(),
              TBolBanco707::Classe(), TBolBanco745::Classe(), TBolBanco748::Classe(), TBolBanco756::Classe()})
            classes.emplace(classe.NomeClasse, classe);
    }

    bool registrar(const BankClass& classe)
    {
        std::unique_lock lock(trava);
        return classes.emplace(classe.NomeClasse, classe).second;
    }
};

Registro& registro()
{
    static Registro instancia;
    return instancia;
}

} // namespace

bool BankRegistry::registerClass(const BankClass& classe)
{
    return registro().registrar(classe);
}

const BankClass* BankRegistry::findClass(const QString& nomeClasse)
{
    Registro& r = registro();
    std::shared_lock lock(r.trava);
    const auto it = r.classes.find(nomeClasse);
    return it == r.classes.end() ? nullptr : &it->second;
}

QString BankRegistry::className(const QString& codigoBanco)
{
    return QStringLiteral("TBolBanco") + PreencherCampo(codigoBanco, 3, false, u'0');
}

} // namespace slip
