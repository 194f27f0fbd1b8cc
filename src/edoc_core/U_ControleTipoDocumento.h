#pragma once

#include "edoc_core/leitura_retorno.h"
#include "edoc_core/retorno_manager.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace db {
class Query;
} // namespace db

namespace kit {
class IKitCTe;
class IKitMDFe;
class IKitNFe;
} // namespace kit

// The result of gerenciarNFe.
struct TNFe
{
    int id_nota = 0;
    QStringList NFe; // the document's TX2 lines
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// One manifest in the making (the MDF-e page of both managers).
struct TMDFe
{
    int id_mdfe = 0;
    QStringList MDFe; // the manifest's TX2 lines
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
    QString retorno_completo;
};

// One CT-e in the making (the CT-e page of both managers).
struct TCTe
{
    int id_cte = 0;
    QStringList CTe; // the CT-e's TX2 lines
    QString chave_acesso;
    QString descricaoFormaEmissao;
    QString situacao;
    QString descricao_situacao;
};

// An issue mode: its code and description.
struct TFormaEmissao
{
    short codigo = 0;
    QString descricao;
};

// The document-manager interface, implemented by the kit-mode and the server-mode manager forms.
// The application object owns the form: a holder of this interface never frees it, so the
// destructor is not public.
class IImplementsEdoc
{
public:
    virtual void parametroControleDataFaturamento(int pParametroDataFaturamento, const QString& pDataFaturamento,
                                                  int pCodigoEmpresa) = 0;
    virtual void gerenciarRomaneio() = 0;
    virtual void gerenciarCTe() = 0;
    virtual void gerenciarMDFe() = 0;
    virtual void gerenciarViagem() = 0;
    virtual void gerenciarNFSe(int id_nota_fiscal) = 0;
    virtual void gerenciarOrdemCompra(int id_ordem_compra) = 0;
    virtual TNFe gerenciarNFe(int id_nota_fiscal) = 0;
    virtual void fncSetIdentificador(const QString& pIdentificador) = 0;
    virtual void fncSetEmitenteCTe(double pEmitente) = 0;
    // The manager's queries of the current NF-e and CT-e selection.
    virtual db::Query* selecionarNFe() = 0;
    virtual db::Query* selecionarCTe() = 0;
    // The manager's query of the current manifest selection; a manager without an MDF-e page has
    // none.
    virtual db::Query* selecionarMDFe() { return nullptr; }

protected:
    virtual ~IImplementsEdoc() = default;
};

// The company parameters the unit holds between calls: overwritten by every call of
// carregarParametrosEmpresa and emptied when the module unloads. SenhaCertificado is a secret:
// it is handed to the kit unchanged and never logged or shown.
struct ParametrosEmpresa
{
    QString MENSAGEIRO;
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString arquivo_logo;
};

// Reads the company's row of MERVA_NFE.PARAMETROS (with its company and state) into the unit's
// parameters; a missing row or null columns give empty texts. Database errors propagate.
void carregarParametrosEmpresa(double codigoEmpresa);
const ParametrosEmpresa& parametrosEmpresa();
void limparParametrosEmpresa();
// MENSAGEIRO of the company; empty without a parameter row. Leaves the unit's parameters alone.
QString retornaMensageiroEmpresa(int codigoEmpresa);

// Configuration of one kit component of a new kit-mode manager from its INI file beside the host
// executable ("nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini") and the unit's parameters.
// False, with the component left as it was, when the file does not exist.
bool configurarComponenteNFe(kit::IKitNFe& spdNFe);
bool configurarComponenteCTe(kit::IKitCTe& spdCTe);
bool configurarComponenteMDFe(kit::IKitMDFe& spdMDFe);

// What a manager's creator hands back to the factory.
struct GerenciadorCriado
{
    IImplementsEdoc* gerenciador = nullptr;
    // Kit mode: the manager's components, configured by the factory in the order NF-e, CT-e, MDF-e.
    kit::IKitNFe* spdNFe = nullptr;
    kit::IKitCTe* spdCTe = nullptr;
    kit::IKitMDFe* spdMDFe = nullptr;
    // The manager's log, for the set-up's notices (a missing INI file is reported there once).
    std::function<void(const QString& texto)> exibirLog;
};

// The manager forms sit above this library: each registers the creator of its mode.
enum class ModoGerenciador { Kit, Servidor };
using CriadorGerenciador = std::function<GerenciadorCriado()>;
// Registers (or, with an empty creator, removes) the creator of a mode.
void registrarCriadorGerenciador(ModoGerenciador modo, CriadorGerenciador criador);
bool criadorGerenciadorRegistrado(ModoGerenciador modo);

// The manager factory: loads the company's parameters; MENSAGEIRO exactly "M" selects the server
// mode, anything else the kit mode, whose components are then configured. The form is created, not
// shown. `tipo` (the document kind the caller wants) is not looked at. A mode without a creator
// raises an error saying the manager is not available.
void criarGerenciadorEdoc(quint8 tipo, IImplementsEdoc*& gerenciador, double codigoEmpresa);
