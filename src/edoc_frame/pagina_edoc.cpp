#include "edoc_frame/pagina_edoc.h"

#include "platform/core/error.h"

namespace edoc {

PaginaEdoc::PaginaEdoc(IMolduraManager& moldura, TipoPagina tipo, QWidget* aba)
    : m_moldura(moldura), m_tipo(tipo), m_aba(aba)
{
}

PaginaEdoc::~PaginaEdoc() = default;

QString PaginaEdoc::nomeDocumento() const
{
    switch (m_tipo) {
    case TipoPagina::NFe:
        return QStringLiteral("NF-e");
    case TipoPagina::CTe:
        return QStringLiteral("CT-e");
    case TipoPagina::NFSe:
        return QStringLiteral("NFS-e");
    case TipoPagina::Romaneio:
        return QStringLiteral("Romaneio");
    case TipoPagina::OrdemCompra:
        return QStringLiteral("Ordem de Compra");
    case TipoPagina::Viagem:
        return QStringLiteral("Viagem");
    case TipoPagina::MDFe:
        return QStringLiteral("MDF-e");
    case TipoPagina::DFe:
        return QStringLiteral("DF-e");
    }
    return {};
}

void PaginaEdoc::naoDisponivel(const QString& operacao) const
{
    throw platform::Error(QStringLiteral("A operação \"%1\" ainda não está disponível na página %2 do Gerenciador "
                                         "e-Doc.")
                              .arg(operacao, nomeDocumento()));
}

bool PaginaEdoc::abrir(int)
{
    return true;
}

void PaginaEdoc::aoFechar() {}

TNFe PaginaEdoc::resultadoNFe() const
{
    return {};
}

void PaginaEdoc::aoAtivar() {}

db::DataSet* PaginaEdoc::queryPrincipal() const
{
    return nullptr;
}

QAbstractItemView* PaginaEdoc::grade() const
{
    return nullptr;
}

QAbstractButton* PaginaEdoc::botaoObservacao() const
{
    return nullptr;
}

db::Query* PaginaEdoc::selecionar()
{
    naoDisponivel(QStringLiteral("Seleção de documentos"));
}

void PaginaEdoc::linhaRemarcada(db::DataSet&) {}

void PaginaEdoc::enviar()
{
    naoDisponivel(QStringLiteral("Envia"));
}

void PaginaEdoc::resolver()
{
    naoDisponivel(QStringLiteral("Resolve"));
}

void PaginaEdoc::cancelar()
{
    naoDisponivel(QStringLiteral("Cancela"));
}

void PaginaEdoc::reenviarEmail()
{
    naoDisponivel(QStringLiteral("Reenvia Email"));
}

void PaginaEdoc::inutilizar()
{
    naoDisponivel(QStringLiteral("Inutiliza"));
}

void PaginaEdoc::exportarXml()
{
    naoDisponivel(QStringLiteral("Exporta XML"));
}

void PaginaEdoc::imprimir()
{
    naoDisponivel(QStringLiteral("Imprime"));
}

void PaginaEdoc::preview()
{
    naoDisponivel(QStringLiteral("Preview"));
}

void PaginaEdoc::encerrar()
{
    naoDisponivel(QStringLiteral("Encerra"));
}

void PaginaEdoc::exibirStatusServico()
{
    naoDisponivel(QStringLiteral("Atualiza"));
}

void PaginaEdoc::incluirCondutor()
{
    naoDisponivel(QStringLiteral("Inserir Condutor"));
}

void PaginaEdoc::selecionarTodos() {}

void PaginaEdoc::desmarcarTodos() {}

void PaginaEdoc::inverterSelecao() {}

void PaginaEdoc::controlarDataFaturamento(const QString&, int) {}

void PaginaEdoc::EnviarEmailTransportadora()
{
    naoDisponivel(QStringLiteral("E-mail da transportadora"));
}

void PaginaEdoc::enviarArquivosExpedicao()
{
    naoDisponivel(QStringLiteral("Arquivos de expedição"));
}

bool PaginaEdoc::carregarCTeRomaneio(int)
{
    return false;
}

} // namespace edoc
