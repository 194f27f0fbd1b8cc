#pragma once

#include <QString>
#include <optional>

// The letters the ERP keeps in the status columns of its fiscal documents and in a manifest's
// closing column, with the captions the screens show for them. Code compares and writes these
// enumerations, never the bare letters; SQL texts take the letters from here too.
namespace frame {

// SITUACAO of an NF-e or a CT-e, SITUACAO_MDFE of a manifest.
enum class SituacaoDocumento : char {
    EmDigitacao = 'D',
    EmProcessamento = 'P',
    Autorizado = 'A',
    Denegado = 'G',
    Cancelado = 'C',
    Encerrado = 'E', // manifests only: closed at the tax authority
};

// SITUACAO_FECHAMENTO of a manifest.
enum class SituacaoFechamento : char {
    Aberto = 'A',   // open for typing
    Liberado = 'F', // released for issue, no longer typed
};

// What merva_fis.pkg_mdfe.fechar_reabrir_mdfe is asked to do.
enum class OperacaoFechamento : char {
    Liberar = 'F',  // release an open manifest for issue
    Retornar = 'R', // return a released manifest to typing
};

template <typename Letra> QString letra(Letra valor)
{
    return QString(QChar::fromLatin1(char(valor)));
}

// The value a stored letter stands for; none for an empty or unknown letter.
inline std::optional<SituacaoDocumento> situacaoDocumento(const QString& texto)
{
    for (SituacaoDocumento s :
         {SituacaoDocumento::EmDigitacao, SituacaoDocumento::EmProcessamento, SituacaoDocumento::Autorizado,
          SituacaoDocumento::Denegado, SituacaoDocumento::Cancelado, SituacaoDocumento::Encerrado})
        if (texto == letra(s))
            return s;
    return std::nullopt;
}

inline std::optional<SituacaoFechamento> situacaoFechamento(const QString& texto)
{
    for (SituacaoFechamento s : {SituacaoFechamento::Aberto, SituacaoFechamento::Liberado})
        if (texto == letra(s))
            return s;
    return std::nullopt;
}

// The caption of a manifest status in the lists ("Situação"): typing, processing and no status
// at all read "Aberto".
inline QString legenda(std::optional<SituacaoDocumento> situacao)
{
    switch (situacao.value_or(SituacaoDocumento::EmDigitacao)) {
    case SituacaoDocumento::Autorizado:
        return QStringLiteral("Emitido");
    case SituacaoDocumento::Denegado:
        return QStringLiteral("Denegado");
    case SituacaoDocumento::Cancelado:
        return QStringLiteral("Cancelado");
    case SituacaoDocumento::Encerrado:
        return QStringLiteral("Encerrado");
    case SituacaoDocumento::EmDigitacao:
    case SituacaoDocumento::EmProcessamento:
        break;
    }
    return QStringLiteral("Aberto");
}

// The caption of a closing state ("Aberto" open, "Fechado" released).
inline QString legenda(SituacaoFechamento situacao)
{
    return situacao == SituacaoFechamento::Aberto ? QStringLiteral("Aberto") : QStringLiteral("Fechado");
}

} // namespace frame
