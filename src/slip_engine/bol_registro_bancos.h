#pragma once

#include "slip_engine_export.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace slip {

class TBolCobranca;
class TBolTitulo;

// The operations one bank's rules publish. An operation the bank does not offer stays null, which
// callers report differently from a bank that has no rules at all.
struct SLIP_ENGINE_EXPORT BankClass
{
    using GetNomeBancoFn = QString (*)();
    using CalcularDigitoNossoNumeroFn = QString (*)(const TBolTitulo& ATitulo);
    using GetCampoLivreCodigoBarraFn = QString (*)(const TBolTitulo& ATitulo);
    using FormatarBoletoFn = void (*)(const TBolTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                      QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                                      QString& AUsoBanco);
    // Remittance and return files: the bank writes its records into Remessa, or reads Retorno into
    // the collection.
    using GerarRemessaFn = std::function<bool(TBolCobranca& ACobranca, QStringList& Remessa)>;
    using LerRetornoFn = std::function<bool(TBolCobranca& ACobranca, const QStringList& Retorno)>;

    QString NomeClasse; // "TBolBanco" followed by the three-digit bank code
    GetNomeBancoFn GetNomeBanco = nullptr;
    CalcularDigitoNossoNumeroFn CalcularDigitoNossoNumero = nullptr;
    GetCampoLivreCodigoBarraFn GetCampoLivreCodigoBarra = nullptr;
    FormatarBoletoFn FormatarBoleto = nullptr;
    GerarRemessaFn GerarRemessa = nullptr;
    LerRetornoFn LerRetorno = nullptr;
};

// The operations a bank's rules class offers, published under its class name.
template <typename Banco> BankClass publicarClasse(const QString& nomeClasse)
{
    return {nomeClasse,
            &Banco::GetNomeBanco,
            &Banco::CalcularDigitoNossoNumero,
            &Banco::GetCampoLivreCodigoBarra,
            &Banco::FormatarBoleto,
            &Banco::GerarRemessa,
            &Banco::LerRetorno};
}

// How a bank without remittance and return files names itself when it refuses them: by default its
// own code and name. A few banks' messages give another code, or speak of a remittance for the
// return.
struct SemArquivos
{
    QString codigo;
    bool retornoComoRemessa = false;
};

// Gives the class the one answer of every bank without files: GerarRemessa and LerRetorno refuse
// with a message naming the bank.
SLIP_ENGINE_EXPORT void publicarSemArquivos(BankClass& classe, const SemArquivos& semArquivos);

// The operations of a bank that has slips but no remittance or return files.
template <typename Banco>
BankClass publicarClasseSemArquivos(const QString& nomeClasse, const SemArquivos& semArquivos = {})
{
    BankClass classe{nomeClasse, &Banco::GetNomeBanco, &Banco::CalcularDigitoNossoNumero,
                     &Banco::GetCampoLivreCodigoBarra, &Banco::FormatarBoleto};
    publicarSemArquivos(classe, semArquivos);
    return classe;
}

// Process-wide table of the banks' rules by class name. The supported banks are registered before
// the first lookup; nothing is ever removed, so a returned class stays valid for the process.
class SLIP_ENGINE_EXPORT BankRegistry
{
public:
    // Registers once per name: a second class under a name already taken is ignored (returns false).
    static bool registerClass(const BankClass& classe);

    static const BankClass* findClass(const QString& nomeClasse);

    // "TBolBanco" followed by the code right-aligned to three digits with leading zeros.
    static QString className(const QString& codigoBanco);
    static const BankClass* findByCode(const QString& codigoBanco)
    {
        return findClass(className(codigoBanco));
    }
};

} // namespace slip
