#include "module/ponto_venda_exports.h"

#include "edoc_kit/U_eDoc_Nativo.h"
#include "edoc_core/pdv/cfe_sat.h"
#include "edoc_core/cliente_manager_edoc.h"
#include "edoc_core/exibir_log.h"
#include "edoc_core/pdv/ponto_venda.h"
#include "edoc_core/pdv/status_pdv.h"
#include "frame/U_MERVA.h"

#include <QByteArray>
#include <QDateTime>
#include <cstring>
#include <memory>

namespace {

struct Estado
{
    std::unique_ptr<ClienteManagerEdoc> cliente = std::make_unique<ClienteManagerEdoc>();
    std::unique_ptr<PontoVendaEdoc> pdv = std::make_unique<PontoVendaEdoc>(*cliente);
    QByteArray resposta;
};

std::unique_ptr<Estado>& estado()
{
    static std::unique_ptr<Estado> e;
    if (!e)
        e = std::make_unique<Estado>();
    return e;
}

// For one call: the kit-mode manager's log, when one is open, is the one a point-of-sale NF-e send
// empties.
struct LogGerenciador
{
    LogGerenciador()
    {
        estado()->pdv->setLogGerenciador(F_eDoc_Nativo ? static_cast<edoc::IMolduraManager*>(F_eDoc_Nativo.data())
                                                       : nullptr);
    }
    ~LogGerenciador() { estado()->pdv->setLogGerenciador(nullptr); }
};

// The caller's tape as the routines write to it.
class Fita : public IExibirLog
{
public:
    explicit Fita(const FitaPDV* fita) : m_fita(fita) {}
    IExibirLog* ponteiro() { return m_fita && m_fita->linha ? this : nullptr; }
    void exibirLog(const QString& texto, const QColor& cor) override
    {
        m_fita->linha(m_fita->contexto, texto.toUtf8().constData(), unsigned(cor.rgb() & 0xFFFFFF));
    }

private:
    const FitaPDV* m_fita;
};

QString texto(const char* t)
{
    return t ? QString::fromUtf8(t) : QString();
}

TTipoEnvioNFCe tipo(int t)
{
    return t == 1 ? TTipoEnvioNFCe::TeNFE : t == 2 ? TTipoEnvioNFCe::TeCFE : TTipoEnvioNFCe::TeNFCE;
}

TFormaEmissaoPDV forma(int codigo, const char* descricao, const char* motivo)
{
    TFormaEmissaoPDV f;
    f.codigo = short(codigo);
    f.descricao = texto(descricao);
    f.MotivoContingencia = texto(motivo);
    return f;
}

template <size_t N> void copiar(char (&destino)[N], const QString& origem)
{
    const QByteArray bytes = origem.toUtf8().left(int(N) - 1);
    std::memcpy(destino, bytes.constData(), size_t(bytes.size()));
    destino[bytes.size()] = '\0';
}

// A status as the exports hand it back: the mode, and its texts in the result's fields.
void copiarStatus(const TStatusNFCe& s, int* modo, RetornoPDV* textos)
{
    if (modo)
        *modo = s.Modo;
    if (textos) {
        copiar(textos->situacao, s.Modo == 0 ? QStringLiteral("Normal") : QString::number(s.Modo));
        copiar(textos->protocolo, s.Ambiente);
        copiar(textos->codigoRetorno, QString());
        copiar(textos->chaveAcesso, s.SitScan);
        copiar(textos->descricaoRetorno, s.SitSefaz);
    }
}

void preencher(RetornoPDV* destino, const TRetornoManager& r)
{
    if (!destino)
        return;
    copiar(destino->situacao, r.situacao);
    copiar(destino->codigoRetorno, r.codigoRetorno);
    copiar(destino->protocolo, r.protocolo);
    copiar(destino->chaveAcesso, r.chaveAcesso);
    copiar(destino->descricaoRetorno, r.descricaoRetorno);
}

TTipoConexao conexao(int tipoConexao)
{
    return tipoConexao == 1 ? TTipoConexao::tcDBE : TTipoConexao::tcBDE;
}

} // namespace

void liberarPontoVenda()
{
    estado().reset();
}

extern "C" {

Q_DECL_EXPORT void SetarParametrosEDocNFCe(int empresa, int tipoConexao, double sequencialPDV, int origem)
{
    const TOrigemEnvio_Log o = origem == 1   ? TOrigemEnvio_Log::oeGerenciadoreDOC
                               : origem == 2 ? TOrigemEnvio_Log::oeThreadEnvio
                                             : TOrigemEnvio_Log::oePDV;
    estado()->cliente->setarParametrosEDocNFCe(empresa, conexao(tipoConexao), sequencialPDV, o);
}

Q_DECL_EXPORT bool EnviarNFCe(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma,
                              const char* motivo, int tipoEnvio)
{
    Fita f(fita);
    const LogGerenciador log;
    return estado()->pdv->EnviarNFCe(idCupom, f.ponteiro(), forma(codigoForma, descricaoForma, motivo), tipo(tipoEnvio));
}

Q_DECL_EXPORT const char* ResolverNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio)
{
    Fita f(fita);
    estado()->resposta = estado()->pdv->ResolverNFCe(idCupom, texto(chaveAcesso), f.ponteiro(), tipo(tipoEnvio)).toUtf8();
    return estado()->resposta.constData();
}

Q_DECL_EXPORT bool ReenviarNFCe(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma,
                                const char* motivo, const char* usuario, int tipoEnvio, int docPendente)
{
    Fita f(fita);
    const LogGerenciador log;
    return estado()->pdv->ReenviarNFCe(idCupom, f.ponteiro(), forma(codigoForma, descricaoForma, motivo), texto(usuario),
                                       tipo(tipoEnvio), docPendente);
}

Q_DECL_EXPORT double GerarNFCeNumeroLote(int tipoEnvio)
{
    return estado()->pdv->GerarNFCeNumeroLote(tipo(tipoEnvio));
}

Q_DECL_EXPORT void RegistrarLogNFCe(const char* ocorrencia, const FitaPDV* fita, double idCupom)
{
    Fita f(fita);
    estado()->pdv->RegistrarLogNFCe(texto(ocorrencia), f.ponteiro(), idCupom);
}

Q_DECL_EXPORT void ConsultarNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio,
                                 RetornoPDV* retorno)
{
    Fita f(fita);
    preencher(retorno, estado()->pdv->ConsultarNFCe(idCupom, texto(chaveAcesso), f.ponteiro(), tipo(tipoEnvio)));
}

Q_DECL_EXPORT void CancelarNFCe(double idCupom, const char* chaveAcesso, const char* justificativa, const FitaPDV* fita,
                                const char* usuario, int tipoEnvio)
{
    Fita f(fita);
    estado()->pdv->CancelarNFCe(idCupom, texto(chaveAcesso), texto(justificativa), f.ponteiro(), texto(usuario),
                                tipo(tipoEnvio));
}

Q_DECL_EXPORT void DescartarNFCe(double idCupom, const char* chaveAcesso, const FitaPDV* fita, int tipoEnvio)
{
    Fita f(fita);
    estado()->pdv->DescartarNFCe(idCupom, texto(chaveAcesso), f.ponteiro(), tipo(tipoEnvio));
}

Q_DECL_EXPORT void InutilizarNFCe(const char* serie, const char* notaInicial, const char* notaFinal, const char* motivo,
                                  bool mostrarExcecao, int tipoEnvio, RetornoPDV* retorno)
{
    preencher(retorno, estado()->pdv->InutilizarNFCe(texto(serie), texto(notaInicial), texto(notaFinal), texto(motivo),
                                                     mostrarExcecao, tipo(tipoEnvio)));
}

Q_DECL_EXPORT void ImprimirNFCe(const char* chaveAcesso, const FitaPDV* fita)
{
    Fita f(fita);
    estado()->pdv->ImprimirNFCe(texto(chaveAcesso), f.ponteiro());
}

Q_DECL_EXPORT void PreviewNFCe(const char* chaveAcesso, const FitaPDV* fita)
{
    Fita f(fita);
    estado()->pdv->PreviewNFCe(texto(chaveAcesso), f.ponteiro());
}

Q_DECL_EXPORT void EnviarEmailNFCe(double idCupom, const char* emails, const char* chaveAcesso, const FitaPDV* fita,
                                   int tipoEnvio)
{
    Fita f(fita);
    estado()->pdv->EnviarEmailNFCe(idCupom, texto(emails), texto(chaveAcesso), f.ponteiro(), tipo(tipoEnvio));
}

Q_DECL_EXPORT void RecuperarXMLNFCe(const char* chaveAcesso, const FitaPDV* fita, double idCupom, int tipoEnvio)
{
    Fita f(fita);
    estado()->pdv->RecuperarXMLNFCe(texto(chaveAcesso), f.ponteiro(), idCupom, tipo(tipoEnvio));
}

Q_DECL_EXPORT void ConsultarStatusNFCe(const FitaPDV* fita, int* modo, RetornoPDV* textos)
{
    Fita f(fita);
    copiarStatus(::ConsultarStatusNFCe(*estado()->cliente, f.ponteiro()), modo, textos);
}

Q_DECL_EXPORT void ConsultarStatusNFe(const FitaPDV* fita, int* modo, RetornoPDV* textos)
{
    Fita f(fita);
    copiarStatus(::ConsultarStatusNFe(*estado()->cliente, f.ponteiro()), modo, textos);
}

Q_DECL_EXPORT void ConsultarStatusNFeParametros(const char** resposta)
{
    QString recebido;
    const auto entregar = [&] {
        estado()->resposta = recebido.toUtf8();
        if (resposta)
            *resposta = estado()->resposta.constData();
    };
    try {
        ::ConsultarStatusNFeParametros(*estado()->cliente, &recebido);
    } catch (...) {
        entregar();
        throw;
    }
    entregar();
}

Q_DECL_EXPORT void SetarModoManagerNFCe(const char* modo)
{
    ::SetarModoManagerNFCe(*estado()->cliente, texto(modo));
}

Q_DECL_EXPORT void AlterarModoNFeParametros(const char* modo)
{
    ::AlterarModoNFeParametros(*estado()->cliente, texto(modo));
}

Q_DECL_EXPORT void AtualizarTipoEmissaoPDVs(const char* tipoEmissao, int tipoConexao, double codigoEmpresa,
                                            const char* motivo, const char* dataContingencia)
{
    ::AtualizarTipoEmissaoPDVs(texto(tipoEmissao), tipoConexao == 1, codigoEmpresa, texto(motivo),
                               QDateTime::fromString(texto(dataContingencia), QStringLiteral("dd/MM/yyyy HH:mm:ss")));
}

Q_DECL_EXPORT void InserirLogTipoEmissao(double sequencialPDV, double tipoEmissao, double idUsuario,
                                         double codigoEmpresa, const char* motivo, const char* usuario,
                                         const char* contingenciaForma, int tipoConexao)
{
    ::InserirLogTipoEmissao(sequencialPDV, tipoEmissao, idUsuario, codigoEmpresa, texto(motivo), texto(usuario),
                            texto(contingenciaForma), tipoConexao == 1);
}

Q_DECL_EXPORT void EnviarCFeSAT(double idCupom, const FitaPDV* fita, int codigoForma, const char* descricaoForma,
                                const char* motivo, RetornoPDV* retorno)
{
    Fita f(fita);
    preencher(retorno, ::EnviarCFeSAT(idCupom, f.ponteiro(), forma(codigoForma, descricaoForma, motivo),
                                      TTipoEnvioNFCe::TeCFE, estado()->cliente->tipoConexao()));
}

Q_DECL_EXPORT bool ReenviarCFe(double idCupom, const FitaPDV* fita, const char* usuario)
{
    Fita f(fita);
    return ::ReenviarCFe(idCupom, f.ponteiro(), {}, texto(usuario), TTipoEnvioNFCe::TeCFE,
                         estado()->cliente->tipoConexao());
}

Q_DECL_EXPORT void CancelarCFe(double idCupom, const char* chaveAcesso, const char* justificativa, const FitaPDV* fita,
                               const char* usuario)
{
    Fita f(fita);
    ::CancelarCFe(idCupom, texto(chaveAcesso), texto(justificativa), f.ponteiro(), texto(usuario), TTipoEnvioNFCe::TeCFE,
                  estado()->cliente->tipoConexao());
}
}
